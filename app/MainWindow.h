// The main window: the picture with its selection frame, the cell count,
// glyph, title and background colour, and the load, save and exit buttons.
#pragma once

#include "platform/GuiOnly.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/ViewMapping.h"
#include "export/PageSettings.h"
#include "platform/Controls.h"
#include "platform/Form.h"

class QCheckBox;
class QComboBox;
class QEvent;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QObject;
class QPoint;
class QPushButton;
class TColorDialog;
class TComboBox;
class TIJGJpeg;
class TImage;
class TLoadCommand;
struct TCellFrame;
struct TLoadPorts;
class TOpenDialog;
class TPreviewWindow;
class TProgressBar;
class TSaveDialog;
class TScrollBox;
class TShape;
class TSpinEdit;

class TForm1 : public TForm {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The window's controls and components, with the roles they play; it
    // owns them all.
    TScrollBox* ScrollBox1;      // the picture's view, scrolled
    TImage* Image1;              // the picture, unscaled at the view's origin
    TShape* Shape1;              // the selection frame over the picture
    QPushButton* Button1;        // 画像読み込み: load picture
    TOpenDialog* OpenDialog1;    // asks for the picture to load
    QPushButton* Button2;        // HTMLで保存: save as HTML
    TIJGJpeg* IJGJpeg1;          // the JPEG decoder
    TProgressBar* ProgressBar1;  // progress of a decode or an export
    QPushButton* Button3;        // 終了: exit
    TSpinEdit* SpinEdit1;        // the cell count N, 32..99: the frame's size
    QLabel* Label1;              // マスの数: number of cells
    QLabel* Label2;              // 文字(全角1文字): one full-width character
    TShape* Shape2;              // the background colour's swatch; a press picks it
    QLineEdit* Edit2;            // the page title
    QLabel* Label3;              // タイトル: title
    QLabel* Label4;              // バックカラー: background colour
    TColorDialog* ColorDialog1;  // picks the background colour
    TSaveDialog* SaveDialog1;    // asks for the page's file name
    TComboBox* edit1;            // the glyph, one per cell
    // Controls beyond the first layout, named by their roles.
    TSpinEdit* PixelsPerCellEdit;  // ピクセル/マス: K, picture pixels per cell side, 1..MaxPixelsPerCell
    QLabel* PixelsPerCellLabel;    // its caption
    QPushButton* WholePictureButton;  // 全体: the frame over the whole picture
    QComboBox* ZoomBox;  // 表示倍率: the view's zoom, 画面に合わせる (fit) or 1/16 .. 8
    QLabel* ZoomLabel;   // its caption

    // The largest K (export/PageSettings.h).
    static constexpr int32_t MaxPixelsPerCell = PageLimits::MaxPixelsPerCell;

    QCheckBox* SquareCellsBox;    // 正方形のマス: the page's cells drawn square in browsers
    QCheckBox* OpenAfterSaveBox;  // 保存後にブラウザで開く: a saved page opens in the browser
    QPushButton* CopyPageButton;  // ページをコピー: the page onto the clipboard
    QPushButton* PreviewButton;   // プレビュー: opens the preview
    TPreviewWindow* Preview;      // the page as a browser will show it, kept up to date

    // Opens a page just saved (the name in UTF-8): the system's browser,
    // unless a test puts something else here.
    std::function<void(const std::string& fileName)> OpenSavedPage;

    // Handlers, each with its role. Sender, Button and Shift are not looked
    // at: every mouse button acts alike.
    // A press on the picture puts the frame's top-left pixel there.
    void Image1MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    // Load picture: runs the load command.
    void Button1Click(QObject* Sender);
    // Save as HTML: runs the export command.
    void Button2Click(QObject* Sender);
    // The decoder's progress report: the window's events run here.
    void IJGJpeg1Callback(TComponent* Sender, int32_t param1, int32_t param2);
    // The decoder has finished: the picture takes the decoded image.
    void IJGJpeg1Finish(TComponent* Sender);
    // The decoder's message: shown in a message box.
    void IJGJpeg1Error(TComponent* Sender, const std::string& ErrorMsg);
    // Exit: closes the window.
    void Button3Click(QObject* Sender);
    // The cell count sizes the frame.
    void SpinEdit1Change(QObject* Sender);
    // A press on the swatch picks the background colour.
    void Shape2MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    // A press on the frame starts dragging it, the release ends the drag,
    // and a move meanwhile keeps the grabbed point under the pointer.
    void Shape1MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void Shape1MouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void Shape1MouseMove(QObject* Sender, TShiftState Shift, int32_t X, int32_t Y);
    // The pixels per cell side size the frame, as the cell count does.
    void PixelsPerCellEditChange(QObject* Sender);
    // 全体: K and the frame's origin such that the frame covers the largest
    // centred square of the picture.
    void WholePictureButtonClick(QObject* Sender);
    // A zoom picked in the drop-down: the view's centre keeps its picture
    // point.
    void ZoomBoxChange(QObject* Sender);

    // View pixels per picture pixel, 1 at start.
    double Zoom() const { return zoom_; }
    // The picture pixel under the frame's top-left corner, which the export
    // reads from.
    int32_t FrameOriginX();
    int32_t FrameOriginY();

    // ページをコピー, and Ctrl+C while no text field has the focus: the page
    // that a save would write goes onto the clipboard as HTML and as text.
    void CopyPageButtonClick(QObject* Sender);

    // プレビュー and Ctrl+P: shows the preview, beside the window the first
    // time, afterwards where the user left it.
    void PreviewButtonClick(QObject* Sender);

    // Set while a button pressed on the frame is held.
    bool FrameDragging() const { return frameDragging_; }

    // Loads the named file (UTF-8) as the load button does, errors in the
    // same boxes, once the events now pending have run: the window is shown
    // first, and a drop's source is not kept waiting for the decode.
    void OpenPicture(const std::string& fileName);

protected:
    // A drop of local files loads the first of them.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Something the page depends on changed: the shown preview follows once
    // the events at hand are done, so a burst of changes redraws it once.
    void PreviewChanged();
    void RefreshPreview();
    // The page's inputs as the controls hold them now.
    TExportInputs PageInputs();
    // The frame of those inputs, with the pixels per cell.
    TCellFrame PageFrame(const TExportInputs& inputs);
    // What the load command reaches of the window.
    TLoadPorts LoadPorts();
    // Binds the controls' and the decoder's events to the handlers above.
    void BindHandlers();
    // Runs a decode with the load button off: no second load starts while
    // the decode lets the window's events run.
    void DecodeWithLoadButtonOff(const std::function<void()>& decode);
    // Between picture pixels and the view's, at the current scroll positions.
    TViewMapping ViewMapping();
    // The frame N x K picture pixels a side, shown in view pixels.
    void SizeFrame();
    // The frame's top-left corner on a picture pixel.
    void SetFrameLeft(int32_t pictureX);
    void SetFrameTop(int32_t pictureY);
    // Changes the zoom; the picture point under the anchor (a point of the
    // view) stays there, and the frame over the same picture pixels.
    void ZoomTo(double zoom, const QPoint& anchor);
    // One level up or down, from the keys or the wheel.
    void ZoomStep(bool larger, const QPoint& anchor);
    // The zoom that shows the whole picture in the view.
    double FitZoomOfPicture();
    QPoint ViewCentre() const;
    // Ctrl + the mouse wheel over the picture zooms; the preview follows
    // the frame.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Run by Button1Click and the decoder's three handlers.
    std::unique_ptr<TLoadCommand> loadCommand_;

    // Dragging the frame: set by a press on it, with the frame-relative
    // point where it was grabbed, which the pointer then keeps.
    bool frameDragging_ = false;
    int32_t dragAnchorX_ = 0;
    int32_t dragAnchorY_ = 0;

    bool previewPlaced_ = false;
    bool previewRefreshPending_ = false;
    double zoom_ = 1.0;
    // The frame's origin in picture pixels while the zoom is not 1 (at 1 it
    // is read from the frame's place, and a frame's view place cannot hold
    // a picture pixel below zoom 1).
    int32_t frameX_ = 0;
    int32_t frameY_ = 0;
    // Wheel turns not yet a whole notch (fine-grained wheels and touchpads).
    int wheelRest_ = 0;
};

// The program's window, created at start.
extern TForm1* Form1;
