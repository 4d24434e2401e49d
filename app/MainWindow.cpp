#include "app/MainWindow.h"

#include <QAbstractSpinBox>
#include <QAction>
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
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QValidator>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "app/CanvasCells.h"
#include "cli/ExportBatch.h"
#include "app/GlyphInk.h"
#include "app/LoadCommand.h"
#include "app/OpenRequests.h"
#include "app/PagePicture.h"
#include "app/PreviewWindow.h"
#include "engine/PageOptions.h"
#include "engine/PagePipeline.h"
#include "engine/AnimatedPage.h"
#include "engine/CellAverage.h"
#include "engine/MemoryGuard.h"
#include "export/PageFile.h"
#include "engine/GlyphShapes.h"
#include "export/HtmlExport.h"
#include "export/PagePreview.h"
#include "export/PageText.h"
#include "export/Phrase.h"
#include "engine/IJGJpeg.h"
#include "engine/Checked.h"
#include "platform/ColorDialog.h"
#include "platform/ComboBox.h"
#include "platform/Cp932.h"
#include "platform/Dialog.h"
#include "engine/Exceptions.h"
#include "platform/FileDialog.h"
#include "platform/FileNames.h"
#include "platform/Image.h"
#include "platform/ProgressBar.h"
#include "platform/ProgressView.h"
#include "platform/ScrollBox.h"
#include "platform/Shape.h"
#include "platform/SpinEdit.h"
#include "platform/QtColor.h"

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
    // Black text on the yellow whatever the theme: a dark palette's light
    // text does not read on yellow.
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, ToQColor(clYellow));
    palette.setColor(QPalette::WindowText, ToQColor(clBlack));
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
QProgressBar* MakeProgressView(QWidget* parent, TProgressBar& bar, const QRect& bounds)
{
    auto* view = new QProgressBar(parent);
    view->setObjectName(QStringLiteral("ProgressBar1"));
    view->setGeometry(bounds);
    view->setTextVisible(false);
    view->setFocusPolicy(Qt::NoFocus);
    new TProgressView(bar, *view);
    return view;
}

QCheckBox* MakeCheckBox(QWidget* parent, const QString& caption, int left, int top)
{
    auto* box = new QCheckBox(caption, parent);
    box->move(left, top);
    box->adjustSize();
    return box;
}

// Keeps the phrase within its limit as an edit with a length limit does:
// what was typed or pasted is cut to what fits (the characters just before
// the cursor, the end of the insertion, go first), and a key that fits
// nothing changes nothing.
class TPhraseLengthValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& cursor) const override
    {
        for (int excess = PhraseLength(input) - PageLimits::MaxPhraseCharacters; excess > 0 && cursor > 0;
             excess = PhraseLength(input) - PageLimits::MaxPhraseCharacters) {
            // As many whole characters as are too many: both halves of a
            // surrogate pair.
            int from = cursor;
            for (int k = 0; k < excess && from > 0; ++k)
                from -= from >= 2 && input[from - 1].isLowSurrogate() && input[from - 2].isHighSurrogate()
                            ? 2
                            : 1;
            input.remove(from, cursor - from);
            cursor = from;
        }
        return PhraseLength(input) <= PageLimits::MaxPhraseCharacters ? Acceptable : Invalid;
    }
};

// A setting's control caption, from its description.
QString Caption(const char* key)
{
    return QString::fromUtf8(PageOption(key).caption);
}

// A spinner's range, start value and length in digits from its setting's
// description, in the unit the spinner shows.
void DescribeSpinner(TSpinEdit& spinner, const char* key)
{
    const TPageOption& option = PageOption(key);
    const int32_t most = int32_t(option.most / option.unit);
    spinner.SetMinValue(int32_t(option.least / option.unit));
    spinner.SetMaxValue(most);
    spinner.SetValue(int32_t(PageOptionNumber(option, TPageSettings{}) / option.unit));
    spinner.setMaxLength(int(std::to_string(most).size()));
}

// A page setting's value as its control holds it now, into its member: a
// spinner's value in the table's unit (a value being typed outside the
// range as it is, but below 0 no limit for a size), a box's tick, a glyph
// box's or a field's text (code page 932, or a phrase as typed), a
// swatch's colour.
void ReadSettingControl(const TPageOption& option, QWidget& control, TPageSettings& settings)
{
    if (auto* spinner = dynamic_cast<TSpinEdit*>(&control)) {
        if (option.form == TOptionForm::Bytes)
            settings.*option.bytes = int64_t(std::max(spinner->Value(), int32_t(0))) * option.unit;
        else
            settings.*option.whole = spinner->Value();
    } else if (auto* box = dynamic_cast<QCheckBox*>(&control)) {
        settings.*option.flag = box->isChecked();
    } else if (auto* glyphBox = dynamic_cast<TComboBox*>(&control)) {
        settings.*option.text = ToCp932(glyphBox->Text());
    } else if (auto* setBox = dynamic_cast<QComboBox*>(&control)) {
        settings.*option.text = setBox->currentText().toStdString();  // 字形を選ぶ as typed
    } else if (auto* field = dynamic_cast<QLineEdit*>(&control)) {
        settings.*option.text =
            option.form == TOptionForm::Phrase ? field->text().toStdString() : ToCp932(field->text());
    } else if (auto* swatch = dynamic_cast<TShape*>(&control)) {
        settings.*option.colour = swatch->BrushColor();
    }
}

// Where Ctrl+C copies the field's own text instead of the page.
bool IsTextField(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QComboBox*>(widget);
}

// A value being typed outside its spinner's range, in the words of the
// spinner's caption; nothing for a value within it.
QString OutOfRangeMessage(const QLabel& caption, const TSpinEdit& spinner)
{
    const int32_t value = spinner.Value();
    if (value >= spinner.MinValue() && value <= spinner.MaxValue())
        return {};
    return QStringLiteral("%1 %2 は範囲外です (%3 から %4 まで).")
        .arg(caption.text())
        .arg(value)
        .arg(spinner.MinValue())
        .arg(spinner.MaxValue());
}

}  // namespace

TForm1::TForm1(QWidget* parent) : TForm(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("ＫＯＲＩＮＡ"));
    setFont(WindowFont());
    // 見た目の色 takes the coverage of a glyph the browsers were not
    // measured for from its outline.
    UseOutlineCoverage();

    // The view makes the picture and the frame, and draws them.
    ScrollBox1 = new TPictureView(this);
    ScrollBox1->setGeometry(8, 8, 329, 257);

    Image1 = ScrollBox1->Image();
    Image1->setGeometry(0, 0, 256, 256);
    Image1->SetAutoSize(true);

    Shape1 = ScrollBox1->Frame();
    // The frame at the settings' start values.
    const TPageSettings start;
    ScrollBox1->SetFrameCells(start.n, start.k);
    ScrollBox1->SetFrameX(start.x0);
    ScrollBox1->SetFrameY(start.y0);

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
    QProgressBar* progressView = MakeProgressView(this, *ProgressBar1, {16, 280, 313, 17});
    IJGJpeg1->SetProgressBar(ProgressBar1);

    Button3 = MakeButton(this, QStringLiteral("終了"), 360, 96);

    SpinEdit1 = new TSpinEdit(this);
    SpinEdit1->setGeometry(360, 200, 89, 21);
    DescribeSpinner(*SpinEdit1, "n");
    SettingControl("n", SpinEdit1);

    Label1 = MakeLabel(this, Caption("n"), 360, 232);
    Label2 = MakeLabel(this, Caption("glyph"), 360, 176);

    // The swatch keeps the default pen (black, 1 pixel) and brush (white).
    Shape2 = new TShape(this);
    Shape2->setGeometry(384, 264, 25, 25);
    SettingControl("background", Shape2);

    Edit2 = new QLineEdit(this);
    Edit2->setGeometry(80, 312, 169, 20);
    Edit2->setMaxLength(std::numeric_limits<int>::max());
    SettingControl("title", Edit2);

    Label3 = MakeLabel(this, Caption("title"), 32, 320);
    Label4 = MakeLabel(this, Caption("background"), 368, 304);

    ColorDialog1 = new TColorDialog(this);

    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->Filter = "HTML|*.htm;*.html";

    edit1 = new TComboBox(this);
    edit1->setGeometry(360, 144, 49, 20);
    edit1->addItems({QStringLiteral("●"), QStringLiteral("■"), QStringLiteral("★"), QStringLiteral("▲"),
                     QStringLiteral("▼"), QStringLiteral("◆")});
    edit1->SetText(QString::fromStdString(PageOptionValue(PageOption("glyph"), TPageSettings{})));
    edit1->SetMaxLength(int(PageOption("glyph").most));
    SettingControl("glyph", edit1);

    // Cells of several pixels, in a column of their own to the right.
    PixelsPerCellEdit = new TSpinEdit(this);
    PixelsPerCellEdit->setGeometry(464, 200, 89, 21);
    DescribeSpinner(*PixelsPerCellEdit, "k");
    SettingControl("k", PixelsPerCellEdit);
    PixelsPerCellLabel = MakeLabel(this, Caption("k"), 464, 232);
    WholePictureButton = MakeButton(this, QStringLiteral("全体"), 464, 256);

    // The view's zoom, above them in the same column: fit first, then the
    // levels from the smallest. Wide enough for 画面に合わせる whole, so it
    // reaches left of the column, up to the window's margin on the right.
    ZoomBox = new QComboBox(this);
    ZoomBox->setGeometry(448, 144, 110, 20);
    ZoomBox->addItem(QStringLiteral("画面に合わせる"));
    for (const char* level : {"1/16", "1/8", "1/4", "1/2", "1", "2", "4", "8"})
        ZoomBox->addItem(QString::fromLatin1(level));
    ZoomBox->setCurrentIndex(ZoomBoxIndexOf(1.0));
    ZoomLabel = MakeLabel(this, QStringLiteral("表示倍率"), 464, 176);

    // The page's options and what to do with it, in a row of their own
    // below the first layout.
    SquareCellsBox = MakeCheckBox(this, Caption("square"), 16, 344);
    SettingControl("square", SquareCellsBox);
    OpenAfterSaveBox = MakeCheckBox(this, QStringLiteral("保存後にブラウザで開く"), 16, 368);
    CopyPageButton = MakeButton(this, QStringLiteral("ページをコピー"), 256, 344);
    CopyPageButton->resize(97, 33);
    PreviewButton = MakeButton(this, QStringLiteral("プレビュー"), 360, 344);
    Preview = new TPreviewWindow(this);

    // The phrase, in the column of the cells' controls, under 全体.
    PhraseLabel = MakeLabel(this, Caption("phrase"), 464, 296);
    PhraseEdit = new QLineEdit(this);
    PhraseEdit->setGeometry(464, 312, 89, 20);
    PhraseEdit->setValidator(new TPhraseLengthValidator(PhraseEdit));
    SettingControl("phrase", PhraseEdit);

    // Look-alike colours, under the size limit's column.
    LookAlikeBox = MakeCheckBox(this, Caption("lookAlike"), 452, 344);
    SettingControl("lookAlike", LookAlikeBox);

    // The size limit, in the right-hand column below the page's options.
    MaxBytesEdit = new TSpinEdit(this);
    MaxBytesEdit->setGeometry(452, 368, 57, 21);
    DescribeSpinner(*MaxBytesEdit, "maxBytes");
    SettingControl("maxBytes", MaxBytesEdit);
    MaxBytesEdit->setToolTip(
        QStringLiteral("保存するファイルの大きさの上限 (1 KB = 1024 バイト)。0 は上限なし。\n"
                       "上限を超えるときは近い色のマスを同じ色にまとめて収めます。\n"
                       "ページをコピーしたときのクリップボードの内容は UTF-8 "
                       "のため、大きさがファイルと異なることがあります。"));
    MaxBytesLabel = MakeLabel(this, Caption("maxBytes"), 512, 372);
    // The glyphs chosen by shape and the cells' own backgrounds, in a row
    // of their own under the page's options.
    GlyphSetLabel = MakeLabel(this, Caption("glyphSet"), 16, 398);
    GlyphSetBox = new QComboBox(this);
    GlyphSetBox->setEditable(true);
    GlyphSetBox->setInsertPolicy(QComboBox::NoInsert);
    GlyphSetBox->setGeometry(96, 394, 153, 22);
    for (const TGlyphPreset& preset : GlyphPresets())
        GlyphSetBox->addItem(QString::fromUtf8(preset.name.data(), qsizetype(preset.name.size())));
    GlyphSetBox->setCurrentIndex(-1);
    GlyphSetBox->setEditText(QString());
    GlyphSetBox->setToolTip(
        QStringLiteral("マスごとに、絵の形にいちばん近い字形をこの中から選びます。\n"
                       "図形・罫線・濃淡のどれか、または文字を並べて入力します。空なら使いません。\n"
                       "文字列があるときは使えません。"));
    SettingControl("glyphSet", GlyphSetBox);
    CellBackgroundBox = MakeCheckBox(this, Caption("cellBackground"), 264, 396);
    CellBackgroundBox->setToolTip(QStringLiteral("マスごとに字形の色と背景の色の二色を付けます。"));
    SettingControl("cellBackground", CellBackgroundBox);
    // The status line, in the room left under the last row, shown while it
    // has something to say.
    StatusLine = new QLabel(this);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    StatusLine->setGeometry(16, 419, 536, 14);
    StatusLine->hide();
    // アニメーション: right of the title, in the room above the page's
    // buttons; off at start.
    AnimateBox = MakeCheckBox(this, Caption("animate"), 256, 314);
    SettingControl("animate", AnimateBox);
    AnimateBox->setToolTip(QStringLiteral(
        "アニメーション GIF・WebP のページを、すべてのフレームが順に表示されるページにします。\n"
        "ページにはスクリプトがなく、一時停止のチェックボックスが付きます。"));
    // In the room right of the first buttons, which nothing else takes.
    AboutButton = new QPushButton(QStringLiteral("?"), this);
    AboutButton->setObjectName(QStringLiteral("AboutButton"));
    AboutButton->setGeometry(528, 16, 25, 25);
    AboutButton->setFocusPolicy(Qt::StrongFocus);
    AboutButton->setToolTip(QStringLiteral("ＫＯＲＩＮＡ について (F1)"));
    // The page as a picture, beside HTMLで保存 in the room under ?, with
    // its scale under it.
    SavePictureButton = MakeButton(this, QStringLiteral("画像で保存"), 464, 56);
    SavePictureButton->setObjectName(QStringLiteral("SavePictureButton"));
    SavePictureButton->setToolTip(
        QStringLiteral("ページをブラウザでの見え方のまま PNG 画像で保存します (タイトルは入りません)"));
    PictureScaleEdit = new TSpinEdit(this);
    PictureScaleEdit->setObjectName(QStringLiteral("PictureScaleEdit"));
    PictureScaleEdit->setGeometry(464, 100, 41, 21);
    PictureScaleEdit->SetMinValue(kMinPictureScale);
    PictureScaleEdit->SetMaxValue(kMaxPictureScale);
    PictureScaleEdit->SetValue(kMinPictureScale);
    PictureScaleEdit->setMaxLength(1);
    PictureScaleEdit->setToolTip(
        QStringLiteral("保存する画像の倍率 (1 から 8)。1 倍で正方形のマスが 10 × 10 ピクセルです。"));
    PictureScaleLabel = MakeLabel(this, QStringLiteral("倍"), 508, 104);
    SavePictureDialog = new TSaveDialog(this);
    SavePictureDialog->Filter = "PNG|*.png";

    // The keys, where people look for them: on what they act on.
    ScrollBox1->setToolTip(
        QStringLiteral("画像をクリックすると枠の左上がそこへ動きます。枠はドラッグでも動きます。\n"
                       "矢印キー: 枠を 1 ピクセル動かす\n"
                       "Shift+矢印キー: 枠を 1 マス動かす\n"
                       "Home: 枠を画像の左上へ\n"
                       "Ctrl+ホイール: 拡大・縮小"));
    ZoomBox->setToolTip(
        QStringLiteral("表示倍率 (Ctrl+ホイール, Ctrl++ で拡大, Ctrl+- で縮小, Ctrl+0 で等倍)"));
    CopyPageButton->setToolTip(
        QStringLiteral("保存するページをクリップボードにコピーします (Ctrl+C, 入力欄の外で)"));
    PreviewButton->setToolTip(QStringLiteral("ブラウザでの見え方をプレビューで開きます (Ctrl+P)"));
    OpenSavedPage = [](const std::string& fileName) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(fileName)));
    };

    loadCommand_ = std::make_unique<TLoadCommand>(Image1->Picture(), *IJGJpeg1, LoadPorts());

    setAcceptDrops(true);

    // Handlers are bound once every control holds its stored value, so the
    // start raises no change.
    CreateCommands();
    BindHandlers();

    // Every control once, in the tab order: how a larger window moves it
    // from its place above (the start size's), and whether Tab visits it.
    // Tab visits the buttons, the spinner, the title and the glyph, then the
    // later controls; the view, the captions, the swatch, the progress bar
    // and the status line take no Tab. A new control is one more row.
    enum TTab : bool { NoTab = false, Tab = true };
    const struct {
        QWidget* control;
        TAnchor anchor;
        TTab tab;
    } controls[] = {
        {ScrollBox1, TAnchor::Grows, NoTab},
        {progressView, TAnchor::BottomWide, NoTab},
        {StatusLine, TAnchor::BottomWide, NoTab},
        {Button1, TAnchor::Right, Tab},
        {Button2, TAnchor::Right, Tab},
        {Button3, TAnchor::Right, Tab},
        {SpinEdit1, TAnchor::Right, Tab},
        {Label1, TAnchor::Right, NoTab},
        {Label3, TAnchor::Bottom, NoTab},
        {Edit2, TAnchor::Bottom, Tab},
        {Label2, TAnchor::Right, NoTab},
        {edit1, TAnchor::Right, Tab},
        {Shape2, TAnchor::Right, NoTab},
        {Label4, TAnchor::Right, NoTab},
        {PixelsPerCellLabel, TAnchor::Right, NoTab},
        {PixelsPerCellEdit, TAnchor::Right, Tab},
        {WholePictureButton, TAnchor::Right, Tab},
        {ZoomLabel, TAnchor::Right, NoTab},
        {ZoomBox, TAnchor::Right, Tab},
        {SquareCellsBox, TAnchor::Bottom, Tab},
        {OpenAfterSaveBox, TAnchor::Bottom, Tab},
        {CopyPageButton, TAnchor::Bottom, Tab},
        {PreviewButton, TAnchor::Bottom, Tab},
        {PhraseLabel, TAnchor::Right, NoTab},
        {PhraseEdit, TAnchor::Right, Tab},
        {LookAlikeBox, TAnchor::BottomRight, Tab},
        {MaxBytesLabel, TAnchor::BottomRight, NoTab},
        {MaxBytesEdit, TAnchor::BottomRight, Tab},
        {AboutButton, TAnchor::Right, Tab},
        {SavePictureButton, TAnchor::Right, Tab},
        {PictureScaleEdit, TAnchor::Right, Tab},
        {PictureScaleLabel, TAnchor::Right, NoTab},
        {GlyphSetLabel, TAnchor::Bottom, NoTab},
        {GlyphSetBox, TAnchor::Bottom, Tab},
        {CellBackgroundBox, TAnchor::Bottom, Tab},
        {AnimateBox, TAnchor::Bottom, Tab},
    };
    QWidget* previous = nullptr;
    for (const auto& entry : controls) {
        Anchor(entry.control, entry.anchor);
        if (entry.tab == NoTab)
            continue;
        if (previous)
            setTabOrder(previous, entry.control);
        previous = entry.control;
    }
    Button1->setFocus();

    // Also the least size the window takes.
    SetOuterBounds(126, 72, 570, 460);
}

void TForm1::Anchor(QWidget* control, TAnchor anchor)
{
    anchored_.push_back({control, control->geometry(), anchor});
}

void TForm1::SettingControl(const char* key, QWidget* control)
{
    const TPageOption& option = PageOption(key);
    control->setObjectName(QString::fromUtf8(option.control));
    settingControls_.emplace_back(&option, control);
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    TForm::resizeEvent(event);
    // The start size is the window's least size.
    const int dx = std::max(0, width() - minimumWidth());
    const int dy = std::max(0, height() - minimumHeight());
    for (const TAnchored& entry : anchored_) {
        QRect bounds = entry.start;
        switch (entry.anchor) {
            case TAnchor::Grows:
                bounds.adjust(0, 0, dx, dy);
                break;
            case TAnchor::Right:
                bounds.translate(dx, 0);
                break;
            case TAnchor::Bottom:
                bounds.translate(0, dy);
                break;
            case TAnchor::BottomRight:
                bounds.translate(dx, dy);
                break;
            case TAnchor::BottomWide:
                bounds.translate(0, dy);
                bounds.adjust(0, 0, dx, 0);
                break;
        }
        entry.control->setGeometry(bounds);
    }
    ShowFrameWarning();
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
        .Loaded = [this](const std::string& fileName, const std::string&) { KeepAnimation(fileName); },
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
    // Each button runs its command; the exit button is the window's own.
    const auto bindClick = [this](QPushButton* button, QAction* command) {
        connect(button, &QPushButton::clicked, command, &QAction::trigger);
    };
    bindClick(Button1, LoadCommand);
    bindClick(Button2, SaveCommand);
    bindClick(SavePictureButton, SavePictureCommand);
    connect(Button3, &QPushButton::clicked, this, [this] { Dispatch([this] { Button3Click(Button3); }); });
    bindClick(WholePictureButton, WholePictureCommand);
    bindClick(CopyPageButton, CopyPageCommand);
    bindClick(PreviewButton, PreviewCommand);
    bindClick(AboutButton, AboutCommand);

    // What the preview follows: the frame's place and size (a drag, a
    // click, a key, 全体, N and K), the glyph, the title, the square cells,
    // the phrase, the size limit, the picture, and the background colour
    // (Shape2MouseDown).
    ScrollBox1->OnFrameChange = [this] {
        ShowFrameWarning();
        PreviewChanged();
    };
    for (const auto& [option, control] : settingControls_) {
        if (auto* box = qobject_cast<QCheckBox*>(control))
            connect(box, &QCheckBox::toggled, this, [this] { PreviewChanged(); });
        else if (auto* glyphBox = qobject_cast<QComboBox*>(control))
            connect(glyphBox, &QComboBox::editTextChanged, this, [this] { PreviewChanged(); });
        else if (auto* field = qobject_cast<QLineEdit*>(control))
            connect(field, &QLineEdit::textChanged, this, [this] { PreviewChanged(); });
    }
    TPicture& picture = Image1->Picture();
    picture.OnChange = [this, shown = std::move(picture.OnChange)] {
        if (shown)
            shown();
        ShowFrameWarning();
        PreviewChanged();
    };
    connect(ZoomBox, &QComboBox::currentIndexChanged, this,
            [this] { Dispatch([this] { ZoomBoxChange(ZoomBox); }); });
    // A zoom that the view changed itself (the wheel, a fit anew) shows in
    // the drop-down.
    ScrollBox1->OnZoomChange = [this] {
        ShowZoomInBox();
        UpdateCommands();
    };
}

void TForm1::CreateCommands()
{
    const auto command = [this](const QString& text, const QList<QKeySequence>& keys,
                                const std::function<void()>& run) {
        auto* action = new QAction(text, this);
        action->setShortcuts(keys);
        addAction(action);
        connect(action, &QAction::triggered, this, [run] { Dispatch(run); });
        return action;
    };
    LoadCommand = command(Button1->text(), {}, [this] { Button1Click(Button1); });
    SaveCommand = command(Button2->text(), {}, [this] { Button2Click(Button2); });
    SavePictureCommand =
        command(SavePictureButton->text(), {}, [this] { SavePictureButtonClick(SavePictureButton); });
    CopyPageCommand = command(CopyPageButton->text(), {}, [this] { CopyPageButtonClick(CopyPageButton); });
    PreviewCommand = command(PreviewButton->text(), {QKeySequence(Qt::CTRL | Qt::Key_P)},
                             [this] { PreviewButtonClick(PreviewButton); });
    WholePictureCommand =
        command(WholePictureButton->text(), {}, [this] { WholePictureButtonClick(WholePictureButton); });
    AboutCommand = command(QStringLiteral("ＫＯＲＩＮＡ について"), {QKeySequence(Qt::Key_F1)},
                           [this] { AboutButtonClick(AboutButton); });
    ZoomInCommand = command(QStringLiteral("拡大"),
                            {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
                            [this] { ScrollBox1->ZoomStep(true, ScrollBox1->Centre()); });
    ZoomOutCommand = command(QStringLiteral("縮小"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
                             [this] { ScrollBox1->ZoomStep(false, ScrollBox1->Centre()); });
    ZoomOneCommand = command(QStringLiteral("等倍"), {QKeySequence(Qt::CTRL | Qt::Key_0)},
                             [this] { ZoomBox->setCurrentIndex(ZoomBoxIndexOf(1.0)); });
    // A text field with the focus takes Ctrl+C for itself before the key
    // reaches the window; the check covers fields that do not.
    command(QStringLiteral("ページをコピー"), QKeySequence::keyBindings(QKeySequence::Copy), [this] {
        if (!IsTextField(QApplication::focusWidget()))
            CopyPageButtonClick(this);
    });

    // The frame's keys work while the view has the focus (a click on it
    // gives it), so the arrows keep their meaning in every other control.
    const auto frameKey = [this](QKeySequence key, const std::function<void()>& move) {
        auto* action = new QAction(ScrollBox1);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
        ScrollBox1->addAction(action);
        connect(action, &QAction::triggered, this, [move] { Dispatch(move); });
        FrameKeyCommands.push_back(action);
    };
    const auto cell = [this] { return std::max(PixelsPerCellEdit->Value(), int32_t(1)); };
    const struct {
        Qt::Key key;
        int dx, dy;
    } arrows[] = {{Qt::Key_Left, -1, 0}, {Qt::Key_Right, 1, 0}, {Qt::Key_Up, 0, -1}, {Qt::Key_Down, 0, 1}};
    for (const auto& arrow : arrows) {
        frameKey(QKeySequence(arrow.key), [this, arrow] { ScrollBox1->MoveFrameBy(arrow.dx, arrow.dy); });
        frameKey(QKeySequence(Qt::SHIFT | arrow.key), [this, arrow, cell] {
            ScrollBox1->MoveFrameBy(CheckedMul(arrow.dx, cell()), CheckedMul(arrow.dy, cell()));
        });
    }
    frameKey(QKeySequence(Qt::Key_Home), [this] { ScrollBox1->MoveFrameHome(); });
    UpdateCommands();
}

void TForm1::UpdateCommands()
{
    // One load at a time: the decoder holds one decode.
    LoadCommand->setEnabled(!decoding_);
    Button1->setEnabled(LoadCommand->isEnabled());
    ZoomInCommand->setEnabled(NextZoomLevel(Zoom(), true) != Zoom());
    ZoomOutCommand->setEnabled(NextZoomLevel(Zoom(), false) != Zoom());
}

namespace {

// The folder of the name a dialog was confirmed with, else the one it was to
// open in.
QString DialogFolder(const TFileDialog& dialog)
{
    if (!dialog.FileName.empty())
        return QFileInfo(QString::fromStdString(dialog.FileName)).absolutePath();
    return QString::fromStdString(dialog.InitialDir);
}

// The available areas of the screens present now, and the primary one's.
QList<QRect> ScreenAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

QRect PrimaryArea()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->availableGeometry() : QRect(0, 0, 800, 600);
}

}  // namespace

TWindowSettings TForm1::RememberedSettings() const
{
    TWindowSettings settings;
    settings.windowMaximized = isMaximized();
    settings.windowBounds = NormalBounds();
    if (previewPlaced_)
        settings.previewBounds = Preview->geometry();
    settings.previewOpen = Preview->isVisible();
    settings.loadFolder = DialogFolder(*OpenDialog1);
    settings.saveFolder = DialogFolder(*SaveDialog1);
    settings.zoom = ScrollBox1->Fitting() ? TWindowSettings::FitZoomSetting : Zoom();
    settings.openAfterSave = OpenAfterSaveBox->isChecked();
    return settings;
}

void TForm1::ApplySettings(const TWindowSettings& settings)
{
    const QList<QRect> screens = ScreenAreas();
    if (settings.windowBounds)
        SetClientBounds(PlaceOnScreens(*settings.windowBounds, screens, PrimaryArea()));
    if (settings.windowMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    if (settings.previewBounds) {
        Preview->setGeometry(PlaceOnScreens(*settings.previewBounds, screens, PrimaryArea()));
        previewPlaced_ = true;
    }
    OpenDialog1->InitialDir = settings.loadFolder.toStdString();
    SaveDialog1->InitialDir = settings.saveFolder.toStdString();
    if (settings.zoom)
        ZoomBox->setCurrentIndex(
            *settings.zoom == TWindowSettings::FitZoomSetting ? 0 : ZoomBoxIndexOf(*settings.zoom));
    OpenAfterSaveBox->setChecked(settings.openAfterSave);
}

void TForm1::ShowZoomInBox()
{
    const QSignalBlocker quiet(ZoomBox);
    ZoomBox->setCurrentIndex(ScrollBox1->Fitting() ? 0 : ZoomBoxIndexOf(Zoom()));
}

void TForm1::Image1MouseDown(QObject*, TMouseButton, TShiftState, int32_t X, int32_t Y)
{
    // The pressed picture pixel becomes the frame's top-left pixel.
    ScrollBox1->PlaceFrameAt(X, Y);
}

void TForm1::ZoomBoxChange(QObject*)
{
    const int index = ZoomBox->currentIndex();
    if (index <= 0)
        ScrollBox1->ZoomToFit();
    else
        ScrollBox1->ZoomTo(ZoomLevels[index - 1], ScrollBox1->Centre());
    UpdateCommands();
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
    // unless the user put it elsewhere meanwhile. The window's own focus is
    // what counts: after the open dialog the window is not yet active again,
    // yet disabling the button moves its focus to the next control, which
    // would take the keys (Space would save) once the window is active.
    const bool hadFocus = focusWidget() == Button1;
    decoding_ = true;
    UpdateCommands();
    QWidget* const focusMovedTo = focusWidget();
    struct TReenable {
        TForm1* form;
        bool hadFocus;
        QWidget* focusMovedTo;
        ~TReenable()
        {
            form->decoding_ = false;
            form->UpdateCommands();
            if (hadFocus && form->focusWidget() == focusMovedTo)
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
    for (const auto& [option, control] : settingControls_)
        ReadSettingControl(*option, *control, inputs);
    return inputs;
}

TCellFrame TForm1::PageFrame(const TExportInputs& inputs)
{
    return FrameOfSettings(inputs);
}

namespace {

// The cells of every frame of an animation's file under the page's frame.
TAnimationCells AnimationCellsOf(const std::string& bytes, const TExportInputs& inputs,
                                 const TCellFrame& frame)
{
    return ComposeAnimationCells(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), inputs,
                                 [frame](int32_t, int32_t) { return frame; });
}

}  // namespace

void TForm1::KeepAnimation(const std::string& fileName)
{
    // Only an animation of several frames needs its bytes; any other
    // picture's page is read from the view.
    Animation.reset();
    try {
        std::ifstream in(fileName, std::ios::binary | std::ios::ate);
        const std::streamoff size = in ? std::streamoff(in.tellg()) : std::streamoff(-1);
        // The kind from the first bytes, before a photograph's file is read
        // whole for nothing.
        char head[21] = {};
        in.seekg(0);
        if (size < std::streamoff(sizeof head) || !in.read(head, sizeof head))
            return;
        const auto* start = reinterpret_cast<const uint8_t*>(head);
        if (!IsGifData(start, sizeof head) && !IsAnimatedWebpData(start, sizeof head))
            return;
        EnsureMemoryFor(uint64_t(size));
        std::string bytes(size_t(size), '\0');
        in.seekg(0);
        if (!in.read(bytes.data(), size))
            return;
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        if ((IsGifData(data, bytes.size()) || IsAnimatedWebpData(data, bytes.size())) &&
            ScanAnimation(data, bytes.size()).frames > 1)
            Animation = std::make_shared<const std::string>(std::move(bytes));
    } catch (const std::exception&) {
        // A file that the view read but whose frames cannot be counted is
        // shown still; its page's export says what is wrong.
        Animation.reset();
    }
    PreviewChanged();
}

bool TForm1::AnimatedPage(const TExportInputs& inputs) const
{
    return inputs.animate && Animation != nullptr;
}

TTextArtPage TForm1::PageOfInputs(const TExportInputs& inputs)
{
    if (AnimatedPage(inputs))
        return BuildAnimatedPage(inputs, AnimationCellsOf(*Animation, inputs, PageFrame(inputs)));
    TCanvasCells cells(*Image1, PageFrame(inputs), inputs.background);
    const TReadBlock blocks = ChoosesShapes(inputs) ? cells.ReadBlock(PageBlockGrid(inputs)) : TReadBlock();
    return BuildExportPage(inputs, cells.ReadPixel(), {}, nullptr, blocks);
}

void TForm1::Button2Click(QObject*)
{
    const TExportInputs inputs = PageInputs();
    TFileDialogPort saveDialog(*SaveDialog1);
    bool saved = false;
    if (AnimatedPage(inputs)) {
        // The frames are composed before the name is asked for, as a page is
        // built.
        const TTextArtPage page = PageOfInputs(inputs);
        if (saveDialog.Execute()) {
            WritePageFile(saveDialog.FileName(), page);
            saved = true;
        }
    } else {
        TCanvasCells cells(*Image1, PageFrame(inputs), inputs.background);
        const TReadBlock blocks =
            ChoosesShapes(inputs) ? cells.ReadBlock(PageBlockGrid(inputs)) : TReadBlock();
        saved = ExportHtmlPage(inputs, cells.ReadPixel(), *ProgressBar1, saveDialog, blocks);
    }
    if (saved && OpenAfterSaveBox->isChecked() && OpenSavedPage)
        OpenSavedPage(saveDialog.FileName());
}

void TForm1::SavePictureButtonClick(QObject*)
{
    const TExportInputs inputs = PageInputs();
    TCanvasCells cells(*Image1, PageFrame(inputs), inputs.background);
    // The pictures go to the pages' folder until one has been saved.
    if (SavePictureDialog->FileName.empty())
        SavePictureDialog->InitialDir =
            SaveDialog1->FileName.empty() ? SaveDialog1->InitialDir : FolderOfPath(SaveDialog1->FileName);
    TFileDialogPort saveDialog(*SavePictureDialog);
    const TReadBlock blocks = ChoosesShapes(inputs) ? cells.ReadBlock(PageBlockGrid(inputs)) : TReadBlock();
    ExportPagePicture(inputs, cells.ReadPixel(), PictureScaleEdit->Value(), *ProgressBar1, saveDialog,
                      blocks);
}

void TForm1::CopyPageButtonClick(QObject*)
{
    const TTextArtPage page = PageOfInputs(PageInputs());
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
    // At K 1 the frame is N pixels a side.
    ScrollBox1->SetFrameCells(SpinEdit1->Value(), PixelsPerCellEdit->Value());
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
    ScrollBox1->SetFrameX(frame.X0);
    ScrollBox1->SetFrameY(frame.Y0);
    // The whole picture and the frame in sight. Without a picture the view
    // keeps its zoom, as the frame covers the view's own area.
    if (picture.Graphic()) {
        ScrollBox1->ZoomToFit();
        ShowZoomInBox();
        UpdateCommands();
    }
}

void TForm1::Shape2MouseDown(QObject*, TMouseButton, TShiftState, int32_t, int32_t)
{
    if (ColorDialog1->Execute()) {
        Shape2->SetBrushColor(ColorDialog1->Color());
        PreviewChanged();
    }
}

QString TForm1::AboutText()
{
    return QStringLiteral(
               "ＫＯＲＩＮＡ バージョン %1\n\n"
               "画像の正方形の範囲を、色の付いた文字でできた HTML のページにします。\n\n"
               "MIT ライセンス\n"
               "Copyright (c) 2026-2027 the ＫＯＲＩＮＡ authors")
        .arg(QStringLiteral(KORINA_VERSION));
}

void TForm1::AboutButtonClick(QObject*)
{
    // On the window, like its other boxes; the picture and settings stay.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ＫＯＲＩＮＡ について"), AboutText(),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("AboutBox"));
    ExecModal(box);
}

void TForm1::PreviewButtonClick(QObject*)
{
    if (!previewPlaced_) {
        // Beside the window where there is room, wholly on the window's
        // screen; the user may move it. The preview's frame is not known
        // before it is shown: the window manager gives it the window's.
        const QRect outer = frameGeometry();
        const QRect client = geometry();
        const QMargins frame(client.left() - outer.left(), client.top() - outer.top(),
                             outer.right() - client.right(), outer.bottom() - client.bottom());
        const QScreen* shownOn = screen();
        const QRect area = shownOn ? shownOn->availableGeometry() : PrimaryArea();
        const QRect placed = PlaceBeside(outer, Preview->size().grownBy(frame), area, 8);
        Preview->resize(placed.size().shrunkBy(frame));
        Preview->move(placed.topLeft());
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

QString TForm1::FrameWarning()
{
    // A count being typed has its own message.
    if (!OutOfRangeMessage(*Label1, *SpinEdit1).isEmpty() ||
        !OutOfRangeMessage(*PixelsPerCellLabel, *PixelsPerCellEdit).isEmpty())
        return {};
    // Without a picture, the view's own white area that a save reads.
    const TPicture& picture = Image1->Picture();
    const int32_t width = picture.Graphic() ? picture.Width() : Image1->UnscaledSize().width();
    const int32_t height = picture.Graphic() ? picture.Height() : Image1->UnscaledSize().height();
    const TCellFrame frame = PageFrame(PageInputs());
    if (!FrameOutsideWarning(frame, width, height))
        return {};
    const QString cell =
        frame.K == 1 ? QStringLiteral("1 ピクセル") : QStringLiteral("%1 × %1 ピクセル").arg(frame.K);
    // What it means first: the status line may show no more.
    return QStringLiteral(
               "枠は画像 (%5 × %6 ピクセル) の外にあり, マスはすべて黒になります. "
               "枠は (%1, %2) から %3 × %3 マス, 1 マス %4.")
        .arg(frame.X0)
        .arg(frame.Y0)
        .arg(frame.N)
        .arg(cell)
        .arg(width)
        .arg(height);
}

void TForm1::ShowFrameWarning()
{
    // Cut to the line's width, whole in its tooltip.
    const QString warning = FrameWarning();
    StatusLine->setText(StatusLine->fontMetrics().elidedText(warning, Qt::ElideRight, StatusLine->width()));
    StatusLine->setToolTip(warning);
    StatusLine->setVisible(!warning.isEmpty());
}

void TForm1::RefreshPreview()
{
    previewRefreshPending_ = false;
    Preview->ShowWarning(FrameWarning());
    try {
        // A count being typed outside its control's range is said in the
        // control's words; the page's own limits are wider.
        for (const QString& typed : {OutOfRangeMessage(*Label1, *SpinEdit1),
                                     OutOfRangeMessage(*PixelsPerCellLabel, *PixelsPerCellEdit)})
            if (!typed.isEmpty()) {
                Preview->ShowWarning({});
                Preview->ShowNoPage(typed);
                return;
            }
        // The cells the page would read, without touching the view: a save
        // gives a view without a picture its white bitmap, the preview reads
        // a white bitmap of its own.
        const TExportInputs inputs = PageInputs();
        if (AnimatedPage(inputs)) {
            const TAnimationCells cells = AnimationCellsOf(*Animation, inputs, PageFrame(inputs));
            Preview->ShowPage(BuildAnimatedPagePreview(inputs, cells));
            return;
        }
        const TGraphic* graphic = Image1->Picture().Graphic();
        TBitmap blank;
        const TBitmap* bitmap = dynamic_cast<const TBitmap*>(graphic);
        if (!graphic) {
            // The view's own area in picture pixels, as the save's white
            // bitmap has it, whatever the zoom shows on screen.
            const QSize area = Image1->UnscaledSize();
            blank.SetSize(area.width(), area.height(), clWhite);
            bitmap = &blank;
        } else if (!bitmap)
            throw EInvalidGraphicOperation::NoBitmap();
        const TBitmapRows rows(*bitmap);
        TFrameCells cells(rows.Rows(), PageFrame(inputs), inputs.background);
        const TReadBlock blocks =
            ChoosesShapes(inputs) ? cells.ReadBlock(PageBlockGrid(inputs)) : TReadBlock();
        Preview->ShowPage(BuildPagePreview(inputs, cells.ReadPixel(), {}, blocks));
    } catch (const std::exception& error) {
        // A count being typed, a picture that is not a bitmap: the save
        // would report it; the preview says it and waits for the next change.
        Preview->ShowNoPage(QString::fromUtf8(error.what()));
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (OnClosing)
        OnClosing();
    // The preview belongs to the window and goes with it.
    Preview->close();
    TForm::closeEvent(event);
}

void TForm1::Shape1MouseDown(QObject*, TMouseButton, TShiftState, int32_t X, int32_t Y)
{
    ScrollBox1->StartDrag(X, Y);
}

void TForm1::Shape1MouseMove(QObject*, TShiftState, int32_t X, int32_t Y)
{
    ScrollBox1->DragTo(X, Y);
}

void TForm1::Shape1MouseUp(QObject*, TMouseButton, TShiftState, int32_t, int32_t)
{
    ScrollBox1->EndDrag();
}
