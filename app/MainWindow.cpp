#include "app/MainWindow.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "app/CanvasCells.h"
#include "app/ExportBatch.h"
#include "app/LoadCommand.h"
#include "app/OpenRequests.h"
#include "app/PreviewWindow.h"
#include "export/CellAverage.h"
#include "export/HtmlExport.h"
#include "export/PagePreview.h"
#include "export/PageText.h"
#include "jpeg/IJGJpeg.h"
#include "platform/Checked.h"
#include "platform/ColorDialog.h"
#include "platform/ComboBox.h"
#include "platform/Cp932.h"
#include "platform/Dialog.h"
#include "platform/Exceptions.h"
#include "platform/FileDialog.h"
#include "platform/Image.h"
#include "platform/ProgressBar.h"
#include "platform/ProgressView.h"
#include "platform/ScrollBox.h"
#include "platform/Shape.h"
#include "platform/SpinEdit.h"

TForm1* Form1 = nullptr;

namespace {

const QString WindowFontFamily = QStringLiteral("ＭＳ Ｐゴシック");

QFont WindowFont()
{
    // Where the Windows font is missing, the nearest proportional Gothic.
    // The family is picked here once: a missing family left to Qt's font
    // matching makes it search the system's fallbacks for every script and
    // style, a fifth of the start-up's work.
    const QString candidates[] = {WindowFontFamily, QStringLiteral("IPAPGothic"),
                                  QStringLiteral("Noto Sans CJK JP")};
    QString family = WindowFontFamily;
    for (const QString& candidate : candidates)
        if (QFontDatabase::hasFamily(candidate)) {
            family = candidate;
            break;
        }
    QFont font(family);
    font.setPixelSize(12);
    return font;
}

QLabel* MakeLabel(QWidget* parent, const QString& caption, int left, int top)
{
    auto* label = new QLabel(caption, parent);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, ToQColor(clYellow));
    label->setPalette(palette);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QPushButton* MakeButton(QWidget* parent, const QString& caption, int left, int top)
{
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(left, top, 81, 33);
    // A click takes the focus (the spinner then puts its text back into
    // range before the button's handler runs).
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// The drop-down's entry of a zoom level; 0 is 画面に合わせる.
int ZoomBoxIndexOf(double level)
{
    const auto* found = std::find(std::begin(ZoomLevels), std::end(ZoomLevels), level);
    return found == std::end(ZoomLevels) ? 0 : int(found - std::begin(ZoomLevels)) + 1;
}

// The bar's view, which follows it, and takes no focus.
void MakeProgressView(QWidget* parent, TProgressBar& bar, const QRect& bounds)
{
    auto* view = new QProgressBar(parent);
    view->setObjectName(QStringLiteral("ProgressBar1"));
    view->setGeometry(bounds);
    view->setTextVisible(false);
    view->setFocusPolicy(Qt::NoFocus);
    new TProgressView(bar, *view);
}

QCheckBox* MakeCheckBox(QWidget* parent, const QString& caption, int left, int top)
{
    auto* box = new QCheckBox(caption, parent);
    box->move(left, top);
    box->adjustSize();
    return box;
}

// Where Ctrl+C copies the field's own text instead of the page.
bool IsTextField(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QComboBox*>(widget);
}

}  // namespace

TForm1::TForm1(QWidget* parent) : TForm(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("ＫＯＲＩＮＡ"));
    setFont(WindowFont());

    ScrollBox1 = new TScrollBox(this);
    ScrollBox1->setGeometry(8, 8, 329, 257);

    Image1 = new TImage(ScrollBox1->Contents());
    Image1->setGeometry(0, 0, 256, 256);
    Image1->SetAutoSize(true);

    // Created after the image, so it lies above it.
    Shape1 = new TShape(ScrollBox1->Contents());
    Shape1->setGeometry(PageLimits::StartX0, PageLimits::StartY0, PageLimits::MinCells, PageLimits::MinCells);
    Shape1->SetBrushStyle(TBrushStyle::bsClear);
    Shape1->SetPenColor(clRed);
    Shape1->SetPenMode(TPenMode::pmNot);
    Shape1->SetPenWidth(2);

    Button1 = MakeButton(this, QStringLiteral("画像読み込み"), 360, 16);

    OpenDialog1 = new TOpenDialog(this);
    // The first entry as it always was; then each further kind on its own,
    // and all of them together.
    OpenDialog1->Filter =
        "JPEG;BMP|*.jpg;*.bmp|PNG|*.png|GIF|*.gif|WebP|*.webp|TIFF|*.tif;*.tiff|JPEG|*.jpg;*.jpeg;*.jpe;*."
        "jfif|"
        "すべての画像|*.jpg;*.jpeg;*.jpe;*.jfif;*.bmp;*.ico;*.png;*.gif;*.webp;*.tif;*.tiff";

    Button2 = MakeButton(this, QStringLiteral("HTMLで保存"), 360, 56);

    // The decoder drives the progress bar once that exists (below).
    IJGJpeg1 = new TIJGJpeg(this);
    IJGJpeg1->SetOutputSettings(WindowOutputSettings());

    ProgressBar1 = new TProgressBar(this);
    ProgressBar1->SetMin(0);
    ProgressBar1->SetMax(100);
    MakeProgressView(this, *ProgressBar1, {16, 280, 313, 17});
    IJGJpeg1->SetProgressBar(ProgressBar1);

    Button3 = MakeButton(this, QStringLiteral("終了"), 360, 96);

    SpinEdit1 = new TSpinEdit(this);
    SpinEdit1->setGeometry(360, 200, 89, 21);
    SpinEdit1->SetMinValue(PageLimits::MinCells);
    SpinEdit1->SetMaxValue(PageLimits::MaxCells);
    SpinEdit1->SetValue(PageLimits::MinCells);
    SpinEdit1->setMaxLength(2);

    Label1 = MakeLabel(this, QStringLiteral("マスの数"), 360, 232);
    Label2 = MakeLabel(this, QStringLiteral("文字(全角1文字)"), 360, 176);

    // The swatch keeps the default pen (black, 1 pixel) and brush (white).
    Shape2 = new TShape(this);
    Shape2->setGeometry(384, 264, 25, 25);

    Edit2 = new QLineEdit(this);
    Edit2->setGeometry(80, 312, 169, 20);
    Edit2->setMaxLength(std::numeric_limits<int>::max());

    Label3 = MakeLabel(this, QStringLiteral("タイトル"), 32, 320);
    Label4 = MakeLabel(this, QStringLiteral("バックカラー"), 368, 304);

    ColorDialog1 = new TColorDialog(this);

    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->Filter = "HTML|*.htm;*.html";

    edit1 = new TComboBox(this);
    edit1->setGeometry(360, 144, 49, 20);
    edit1->addItems({QStringLiteral("●"), QStringLiteral("■"), QStringLiteral("★"), QStringLiteral("▲"),
                     QStringLiteral("▼"), QStringLiteral("◆")});
    edit1->SetText(QStringLiteral("●"));
    edit1->SetMaxLength(2);

    // Cells of several pixels, in a column of their own to the right.
    PixelsPerCellEdit = new TSpinEdit(this);
    PixelsPerCellEdit->setGeometry(464, 200, 89, 21);
    PixelsPerCellEdit->SetMinValue(PageLimits::MinPixelsPerCell);
    PixelsPerCellEdit->SetMaxValue(PageLimits::MaxPixelsPerCell);
    PixelsPerCellEdit->SetValue(PageLimits::MinPixelsPerCell);
    PixelsPerCellEdit->setMaxLength(4);
    PixelsPerCellLabel = MakeLabel(this, QStringLiteral("ピクセル/マス"), 464, 232);
    WholePictureButton = MakeButton(this, QStringLiteral("全体"), 464, 256);

    // The view's zoom, above them in the same column: fit first, then the
    // levels from the smallest.
    ZoomBox = new QComboBox(this);
    ZoomBox->setGeometry(464, 144, 89, 20);
    ZoomBox->addItem(QStringLiteral("画面に合わせる"));
    for (const char* level : {"1/16", "1/8", "1/4", "1/2", "1", "2", "4", "8"})
        ZoomBox->addItem(QString::fromLatin1(level));
    ZoomBox->setCurrentIndex(ZoomBoxIndexOf(1.0));
    ZoomLabel = MakeLabel(this, QStringLiteral("表示倍率"), 464, 176);

    // The page's options and what to do with it, in a row of their own
    // below the first layout.
    SquareCellsBox = MakeCheckBox(this, QStringLiteral("正方形のマス"), 16, 344);
    OpenAfterSaveBox = MakeCheckBox(this, QStringLiteral("保存後にブラウザで開く"), 16, 368);
    CopyPageButton = MakeButton(this, QStringLiteral("ページをコピー"), 256, 344);
    CopyPageButton->resize(97, 33);
    PreviewButton = MakeButton(this, QStringLiteral("プレビュー"), 360, 344);
    Preview = new TPreviewWindow(this);
    OpenSavedPage = [](const std::string& fileName) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(fileName)));
    };

    // Tab visits the buttons, the spinner, the title and the glyph, then the
    // later controls; the scroll box and the progress bar take no focus.
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, SpinEdit1);
    setTabOrder(SpinEdit1, Edit2);
    setTabOrder(Edit2, edit1);
    setTabOrder(edit1, PixelsPerCellEdit);
    setTabOrder(PixelsPerCellEdit, WholePictureButton);
    setTabOrder(WholePictureButton, ZoomBox);
    setTabOrder(ZoomBox, SquareCellsBox);
    setTabOrder(SquareCellsBox, OpenAfterSaveBox);
    setTabOrder(OpenAfterSaveBox, CopyPageButton);
    setTabOrder(CopyPageButton, PreviewButton);
    Button1->setFocus();

    loadCommand_ = std::make_unique<TLoadCommand>(Image1->Picture(), *IJGJpeg1, LoadPorts());

    setAcceptDrops(true);

    // Handlers are bound once every control holds its stored value, so the
    // start raises no change.
    BindHandlers();

    SetOuterBounds(126, 72, 570, 430);
}

TForm1::~TForm1() = default;

TLoadPorts TForm1::LoadPorts()
{
    return {
        .ShowMessage = [](const std::string& text) { ShowMessage(text); },
        .ProcessMessages = [] { Application().ProcessMessages(); },
        .ProcessMessagesWhile =
            [](const std::function<void()>& work) { Application().ProcessMessagesWhile(work); },
        .AroundDecode = [this](const std::function<void()>& decode) { DecodeWithLoadButtonOff(decode); },
    };
}

void TForm1::BindHandlers()
{
    using namespace std::placeholders;
    Image1->OnMouseDown = std::bind(&TForm1::Image1MouseDown, this, _1, _2, _3, _4, _5);
    Shape1->OnMouseDown = std::bind(&TForm1::Shape1MouseDown, this, _1, _2, _3, _4, _5);
    Shape1->OnMouseMove = std::bind(&TForm1::Shape1MouseMove, this, _1, _2, _3, _4);
    Shape1->OnMouseUp = std::bind(&TForm1::Shape1MouseUp, this, _1, _2, _3, _4, _5);
    Shape2->OnMouseDown = std::bind(&TForm1::Shape2MouseDown, this, _1, _2, _3, _4, _5);
    SpinEdit1->OnChange = std::bind(&TForm1::SpinEdit1Change, this, _1);
    PixelsPerCellEdit->OnChange = std::bind(&TForm1::PixelsPerCellEditChange, this, _1);
    IJGJpeg1->OnCallback = std::bind(&TForm1::IJGJpeg1Callback, this, _1, _2, _3);
    IJGJpeg1->OnFinish = std::bind(&TForm1::IJGJpeg1Finish, this, _1);
    IJGJpeg1->OnError = std::bind(&TForm1::IJGJpeg1Error, this, _1, _2);
    const auto bindClick = [this](QPushButton* button, void (TForm1::*handler)(QObject*)) {
        connect(button, &QPushButton::clicked, this,
                [this, button, handler] { Dispatch([&] { (this->*handler)(button); }); });
    };
    bindClick(Button1, &TForm1::Button1Click);
    bindClick(Button2, &TForm1::Button2Click);
    bindClick(Button3, &TForm1::Button3Click);
    bindClick(WholePictureButton, &TForm1::WholePictureButtonClick);
    bindClick(CopyPageButton, &TForm1::CopyPageButtonClick);
    bindClick(PreviewButton, &TForm1::PreviewButtonClick);
    auto* preview = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    connect(preview, &QShortcut::activated, this, [this] { Dispatch([this] { PreviewButtonClick(this); }); });

    // What the preview follows: the frame's place and size (a drag, a
    // click, 全体, N and K), the glyph, the title, the square cells, the
    // picture, and the background colour (Shape2MouseDown).
    Shape1->installEventFilter(this);
    connect(edit1, &QComboBox::editTextChanged, this, [this] { PreviewChanged(); });
    connect(Edit2, &QLineEdit::textChanged, this, [this] { PreviewChanged(); });
    connect(SpinEdit1, &QLineEdit::textChanged, this, [this] { PreviewChanged(); });
    connect(PixelsPerCellEdit, &QLineEdit::textChanged, this, [this] { PreviewChanged(); });
    connect(SquareCellsBox, &QCheckBox::toggled, this, [this] { PreviewChanged(); });
    TPicture& picture = Image1->Picture();
    picture.OnChange = [this, shown = std::move(picture.OnChange)] {
        if (shown)
            shown();
        PreviewChanged();
    };
    // A text field with the focus takes Ctrl+C for itself before the
    // shortcut sees it; the check covers fields that do not.
    auto* copy = new QShortcut(QKeySequence::Copy, this);
    connect(copy, &QShortcut::activated, this, [this] {
        if (!IsTextField(QApplication::focusWidget()))
            Dispatch([this] { CopyPageButtonClick(this); });
    });
    connect(ZoomBox, &QComboBox::currentIndexChanged, this,
            [this] { Dispatch([this] { ZoomBoxChange(ZoomBox); }); });
    const auto bindKeys = [this](std::initializer_list<QKeySequence> keys,
                                 const std::function<void()>& action) {
        for (const QKeySequence& key : keys)
            connect(new QShortcut(key, this), &QShortcut::activated, this, [action] { Dispatch(action); });
    };
    bindKeys({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
             [this] { ZoomStep(true, ViewCentre()); });
    bindKeys({QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { ZoomStep(false, ViewCentre()); });
    bindKeys({QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { ZoomBox->setCurrentIndex(ZoomBoxIndexOf(1.0)); });
    // Ctrl + the wheel over the picture, the frame or the rest of the view.
    for (QWidget* widget :
         {static_cast<QWidget*>(Image1), static_cast<QWidget*>(Shape1), ScrollBox1->Contents()})
        widget->installEventFilter(this);
    // A new picture keeps the zoom; 画面に合わせる fits it anew.
    Image1->OnPictureChange = [this] {
        if (ZoomBox->currentIndex() == 0)
            ZoomTo(FitZoomOfPicture(), ViewCentre());
    };
}

void TForm1::Image1MouseDown(QObject*, TMouseButton, TShiftState, int32_t X, int32_t Y)
{
    // The pressed picture pixel becomes the frame's top-left pixel.
    SetFrameLeft(ViewMapping().PictureAt(X));
    SetFrameTop(ViewMapping().PictureAt(Y));
}

TViewMapping TForm1::ViewMapping()
{
    return {ScrollBox1->HorzScrollBar().Position(), ScrollBox1->VertScrollBar().Position(), zoom_};
}

int32_t TForm1::FrameOriginX()
{
    return zoom_ == 1.0 ? ViewMapping().PictureX(Shape1->Left()) : frameX_;
}

int32_t TForm1::FrameOriginY()
{
    return zoom_ == 1.0 ? ViewMapping().PictureY(Shape1->Top()) : frameY_;
}

void TForm1::SetFrameLeft(int32_t pictureX)
{
    const int32_t left = ViewMapping().ViewX(pictureX);
    frameX_ = pictureX;
    Shape1->SetLeft(left);
}

void TForm1::SetFrameTop(int32_t pictureY)
{
    const int32_t top = ViewMapping().ViewY(pictureY);
    frameY_ = pictureY;
    Shape1->SetTop(top);
}

void TForm1::ZoomBoxChange(QObject*)
{
    const int index = ZoomBox->currentIndex();
    ZoomTo(index <= 0 ? FitZoomOfPicture() : ZoomLevels[index - 1], ViewCentre());
}

void TForm1::ZoomStep(bool larger, const QPoint& anchor)
{
    const double level = NextZoomLevel(zoom_, larger);
    {
        const QSignalBlocker quiet(ZoomBox);
        ZoomBox->setCurrentIndex(ZoomBoxIndexOf(level));
    }
    ZoomTo(level, anchor);
}

void TForm1::ZoomTo(double zoom, const QPoint& anchor)
{
    if (zoom == zoom_)
        return;
    const int32_t originX = FrameOriginX();
    const int32_t originY = FrameOriginY();
    // The picture point under the anchor, in picture pixels with fractions.
    const TViewMapping before = ViewMapping();
    const double pointX = (double(anchor.x()) + before.ScrollX) / before.Zoom;
    const double pointY = (double(anchor.y()) + before.ScrollY) / before.Zoom;

    zoom_ = zoom;
    Image1->SetZoom(zoom);
    SizeFrame();
    SetFrameLeft(originX);
    SetFrameTop(originY);
    // The scroll range now holds the picture and the frame at the new zoom.
    const auto scrollFor = [zoom](double point, int anchorAt) {
        return int(std::clamp(std::lround(point * zoom - anchorAt), 0L, long(INT32_MAX)));
    };
    ScrollBox1->HorzScrollBar().SetPosition(scrollFor(pointX, anchor.x()));
    ScrollBox1->VertScrollBar().SetPosition(scrollFor(pointY, anchor.y()));
}

double TForm1::FitZoomOfPicture()
{
    const TPicture& picture = Image1->Picture();
    const QSize size = picture.Graphic() && !picture.Graphic()->Empty()
                           ? QSize(picture.Width(), picture.Height())
                           : Image1->UnscaledSize();
    const QSize view = ScrollBox1->maximumViewportSize();
    return FitZoom(size.width(), size.height(), view.width(), view.height());
}

QPoint TForm1::ViewCentre() const
{
    const QWidget* view = ScrollBox1->Contents();
    return {view->width() / 2, view->height() / 2};
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // The preview follows the frame wherever it goes (click, drag, 全体, N,
    // K, zoom).
    if (watched == Shape1 && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        PreviewChanged();
    QWidget* const view = ScrollBox1->Contents();
    if ((watched == view || watched == Image1 || watched == Shape1) && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // One level per notch of the wheel.
            wheelRest_ += wheel->angleDelta().y();
            const QPoint at = static_cast<QWidget*>(watched)->mapTo(view, wheel->position().toPoint());
            for (; wheelRest_ >= QWheelEvent::DefaultDeltasPerStep;
                 wheelRest_ -= QWheelEvent::DefaultDeltasPerStep)
                Dispatch([&] { ZoomStep(true, at); });
            for (; wheelRest_ <= -QWheelEvent::DefaultDeltasPerStep;
                 wheelRest_ += QWheelEvent::DefaultDeltasPerStep)
                Dispatch([&] { ZoomStep(false, at); });
            return true;
        }
    }
    return TForm::eventFilter(watched, event);
}

void TForm1::Button1Click(QObject*)
{
    TFileDialogPort openDialog(*OpenDialog1);
    loadCommand_->Run(openDialog);
}

void TForm1::DecodeWithLoadButtonOff(const std::function<void()>& decode)
{
    // Off while the decode lets the window's events run, back on however
    // it ends. A focus that Qt moved on from the disabled button comes back,
    // unless the user put it elsewhere meanwhile.
    const bool hadFocus = Button1->hasFocus();
    Button1->setEnabled(false);
    QWidget* const focusMovedTo = QApplication::focusWidget();
    struct TReenable {
        TForm1* form;
        bool hadFocus;
        QWidget* focusMovedTo;
        ~TReenable()
        {
            form->Button1->setEnabled(true);
            if (hadFocus && QApplication::focusWidget() == focusMovedTo)
                form->Button1->setFocus();
        }
    } reenable{this, hadFocus, focusMovedTo};
    decode();
}

TExportInputs TForm1::PageInputs()
{
    TExportInputs inputs;
    inputs.x0 = FrameOriginX();
    inputs.y0 = FrameOriginY();
    inputs.n = SpinEdit1->Value();
    inputs.glyph = ToCp932(edit1->Text());
    inputs.title = ToCp932(Edit2->text());
    inputs.background = Shape2->BrushColor();
    inputs.square = SquareCellsBox->isChecked();
    return inputs;
}

TCellFrame TForm1::PageFrame(const TExportInputs& inputs)
{
    return {inputs.x0, inputs.y0, inputs.n, PixelsPerCellEdit->Value()};
}

void TForm1::Button2Click(QObject*)
{
    const TExportInputs inputs = PageInputs();
    TCanvasCells cells(*Image1, PageFrame(inputs), inputs.background);
    TFileDialogPort saveDialog(*SaveDialog1);
    const bool saved = ExportHtmlPage(inputs, cells.ReadPixel(), *ProgressBar1, saveDialog);
    if (saved && OpenAfterSaveBox->isChecked() && OpenSavedPage)
        OpenSavedPage(saveDialog.FileName());
}

void TForm1::CopyPageButtonClick(QObject*)
{
    const TExportInputs inputs = PageInputs();
    TCanvasCells cells(*Image1, PageFrame(inputs), inputs.background);
    const TTextArtPage page = BuildExportPage(inputs, cells.ReadPixel());
    const QString text = PageClipboardText(page);
    auto* data = new QMimeData;
    data->setHtml(text);
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
}

void TForm1::OpenPicture(const std::string& fileName)
{
    QTimer::singleShot(0, this, [this, fileName] { Dispatch([&] { loadCommand_->Load(fileName); }); });
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    // As the load button, refused while a decode runs.
    if (!IJGJpeg1->Decoding() && event->mimeData()->hasUrls() && DroppedPicture(event->mimeData()->urls()))
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const auto picture =
        event->mimeData()->hasUrls() ? DroppedPicture(event->mimeData()->urls()) : std::nullopt;
    if (!picture || IJGJpeg1->Decoding())
        return;
    event->acceptProposedAction();
    OpenPicture(picture->toStdString());
}

void TForm1::IJGJpeg1Callback(TComponent*, int32_t, int32_t)
{
    // Repaints, the bar among them, and the user's input run here, in the
    // middle of the decode.
    loadCommand_->Progress();
}

void TForm1::IJGJpeg1Finish(TComponent*)
{
    loadCommand_->Finish();
}

void TForm1::IJGJpeg1Error(TComponent*, const std::string& ErrorMsg)
{
    loadCommand_->Message(ErrorMsg);
}

void TForm1::Button3Click(QObject*)
{
    close();
}

void TForm1::SpinEdit1Change(QObject*)
{
    SizeFrame();
}

void TForm1::PixelsPerCellEditChange(QObject*)
{
    SizeFrame();
}

void TForm1::SizeFrame()
{
    // Width, then height with both values read again; at K 1 the frame is N
    // pixels a side.
    Shape1->SetWidth(ViewMapping().ViewLength(FrameSide(SpinEdit1->Value(), PixelsPerCellEdit->Value())));
    Shape1->SetHeight(ViewMapping().ViewLength(FrameSide(SpinEdit1->Value(), PixelsPerCellEdit->Value())));
}

void TForm1::WholePictureButtonClick(QObject*)
{
    // Without a picture, the view's own area: the white picture that an
    // export would read there.
    const TPicture& picture = Image1->Picture();
    const int32_t width = picture.Graphic() ? picture.Width() : Image1->UnscaledSize().width();
    const int32_t height = picture.Graphic() ? picture.Height() : Image1->UnscaledSize().height();
    const TCellFrame frame =
        WholePictureFrame(width, height, SpinEdit1->Value(), PixelsPerCellEdit->MaxValue());
    PixelsPerCellEdit->SetValue(frame.K);
    SizeFrame();
    // The scroll positions are read anew for each axis: the frame's new size
    // and place may change the scroll range.
    SetFrameLeft(frame.X0);
    SetFrameTop(frame.Y0);
}

void TForm1::Shape2MouseDown(QObject*, TMouseButton, TShiftState, int32_t, int32_t)
{
    if (ColorDialog1->Execute()) {
        Shape2->SetBrushColor(ColorDialog1->Color());
        PreviewChanged();
    }
}

void TForm1::PreviewButtonClick(QObject*)
{
    if (!previewPlaced_) {
        // To the right of the window, tops level; the user may move it.
        const QRect outer = frameGeometry();
        Preview->move(outer.right() + 8, outer.top());
        previewPlaced_ = true;
    }
    RefreshPreview();
    if (Preview->isVisible())
        Preview->raise();
    else
        Preview->show();
}

void TForm1::PreviewChanged()
{
    if (!Preview->isVisible() || previewRefreshPending_)
        return;
    previewRefreshPending_ = true;
    QMetaObject::invokeMethod(
        this, [this] { RefreshPreview(); }, Qt::QueuedConnection);
}

void TForm1::RefreshPreview()
{
    previewRefreshPending_ = false;
    try {
        // The cells the page would read, without touching the view: a save
        // gives a view without a picture its white bitmap, the preview reads
        // a white bitmap of its own.
        const TExportInputs inputs = PageInputs();
        const TGraphic* graphic = Image1->Picture().Graphic();
        TBitmap blank;
        const TBitmap* bitmap = dynamic_cast<const TBitmap*>(graphic);
        if (!graphic) {
            blank.SetSize(Image1->width(), Image1->height(), clWhite);
            bitmap = &blank;
        } else if (!bitmap)
            throw EInvalidGraphicOperation::NoBitmap();
        const TBitmapRows rows(*bitmap);
        TCellGrid grid(rows.Rows(inputs.background), PageFrame(inputs));
        Preview->ShowPage(BuildPagePreview(inputs, grid.ReadPixel()));
    } catch (const std::exception& error) {
        // A count being typed, a picture that is not a bitmap: the save
        // would report it; the preview says it and waits for the next change.
        Preview->ShowNoPage(QString::fromUtf8(error.what()));
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // The preview belongs to the window and goes with it.
    Preview->close();
    TForm::closeEvent(event);
}

void TForm1::Shape1MouseDown(QObject*, TMouseButton, TShiftState, int32_t X, int32_t Y)
{
    frameDragging_ = true;
    dragAnchorX_ = X;
    dragAnchorY_ = Y;
}

void TForm1::Shape1MouseMove(QObject*, TShiftState, int32_t X, int32_t Y)
{
    if (!frameDragging_)
        return;
    // The grabbed point comes back under the pointer, as near as whole
    // picture pixels allow.
    SetFrameLeft(CheckedAdd(FrameOriginX(), ViewMapping().PictureLength(CheckedSub(X, dragAnchorX_))));
    SetFrameTop(CheckedAdd(FrameOriginY(), ViewMapping().PictureLength(CheckedSub(Y, dragAnchorY_))));
}

void TForm1::Shape1MouseUp(QObject*, TMouseButton, TShiftState, int32_t, int32_t)
{
    frameDragging_ = false;
}
