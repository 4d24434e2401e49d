// The main window: the picture with its selection frame, the cell count,
// glyph, title and background colour, and the load, save and exit buttons.
#pragma once

#include "platform/GuiOnly.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QRect>
#include <utility>
#include <vector>

#include "app/PictureView.h"
#include "app/WindowSettings.h"
#include "engine/PageSettings.h"
#include "engine/TextArtPage.h"
#include "platform/Controls.h"
#include "platform/Form.h"

class QAction;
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
    TPictureView* ScrollBox1;    // the picture's view: picture, frame and zoom, scrolled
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

    // The largest K (engine/PageSettings.h).
    static constexpr int32_t MaxPixelsPerCell = PageLimits::MaxPixelsPerCell;

    QCheckBox* SquareCellsBox;    // 正方形のマス: the page's cells drawn square in browsers
    QCheckBox* OpenAfterSaveBox;  // 保存後にブラウザで開く: a saved page opens in the browser
    QPushButton* CopyPageButton;  // ページをコピー: the page onto the clipboard
    QPushButton* PreviewButton;   // プレビュー: opens the preview
    QCheckBox* LookAlikeBox;      // 見た目の色: cell colours that look like the picture from a distance
    TPreviewWindow* Preview;      // the page as a browser will show it, kept up to date
    TSpinEdit* MaxBytesEdit;      // 上限 KB: the page file's size limit in KB of 1024 bytes, 0 = none
    QLabel* MaxBytesLabel;        // its caption
    QLabel* PhraseLabel;          // 文字列: phrase
    QLineEdit* PhraseEdit;        // the phrase, whose characters take the glyph's place; empty at start
    QLabel* GlyphSetLabel;        // 字形を選ぶ: its caption
    QComboBox* GlyphSetBox;  // 字形を選ぶ: a preset's name or characters typed; empty (off) at start
    QCheckBox* CellBackgroundBox;    // マスの背景色: every cell its own background too; off at start
    QLabel* StatusLine;              // across the window's foot: a word about the frame, empty at start
    QPushButton* AboutButton;        // ?: the about box
    QPushButton* SavePictureButton;  // 画像で保存: the page as a PNG picture, as browsers draw it
    TSpinEdit* PictureScaleEdit;     // the picture's scale, 1..8: a square cell 10 x 10 pixels at 1
    QLabel* PictureScaleLabel;       // its caption
    TSaveDialog* SavePictureDialog;  // asks for the picture's file name
    QCheckBox*
        AnimateBox;  // アニメーション: an animated picture's page plays its frames; last in the tab order
    // The loaded picture's file when it is an animation of several frames
    // (its frames are composed from these bytes), else null.
    std::shared_ptr<const std::string> Animation;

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
    // 画像で保存: the page as a picture, through the same steps as the save.
    void SavePictureButtonClick(QObject* Sender);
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
    double Zoom() const { return ScrollBox1->Zoom(); }
    // The picture pixel under the frame's top-left corner, which the export
    // reads from.
    int32_t FrameOriginX() const { return ScrollBox1->FrameX(); }
    int32_t FrameOriginY() const { return ScrollBox1->FrameY(); }

    // The window's commands, made in one place (CreateCommands) with their
    // keys; the buttons run them, and UpdateCommands says which can run now.
    QAction* LoadCommand;          // 画像読み込み
    QAction* SaveCommand;          // HTMLで保存
    QAction* SavePictureCommand;   // 画像で保存
    QAction* CopyPageCommand;      // ページをコピー, Ctrl+C outside text fields
    QAction* PreviewCommand;       // プレビュー, Ctrl+P
    QAction* WholePictureCommand;  // 全体
    QAction* ZoomInCommand;        // Ctrl++ (and Ctrl+=)
    QAction* ZoomOutCommand;       // Ctrl+-
    QAction* ZoomOneCommand;       // Ctrl+0
    QAction* AboutCommand;         // the about box, F1
    // With the focus in the view: the arrows move the frame by a picture
    // pixel, Shift+arrow by a cell, Home to the picture's top-left.
    std::vector<QAction*> FrameKeyCommands;

    // What the window would remember now, and taking what was remembered
    // (before the window is shown: its place, the zoom, the dialogs'
    // folders, 保存後にブラウザで開く; the preview's place for its opening).
    TWindowSettings RememberedSettings() const;
    void ApplySettings(const TWindowSettings& settings);
    // Called as the window closes, before the preview goes with it.
    std::function<void()> OnClosing;

    // ページをコピー, and Ctrl+C while no text field has the focus: the page
    // that a save would write goes onto the clipboard as HTML and as text.
    void CopyPageButtonClick(QObject* Sender);

    // プレビュー and Ctrl+P: shows the preview, beside the window the first
    // time, afterwards where the user left it.
    void PreviewButtonClick(QObject* Sender);

    // ? and F1: the program's name, version and licence in a message box.
    void AboutButtonClick(QObject* Sender);
    // What that box says.
    static QString AboutText();

    // Set while a button pressed on the frame is held.
    bool FrameDragging() const { return ScrollBox1->Dragging(); }

    // Loads the named file (UTF-8) as the load button does, errors in the
    // same boxes, once the events now pending have run: the window is shown
    // first, and a drop's source is not kept waiting for the decode.
    void OpenPicture(const std::string& fileName);

    // The page's inputs as the controls hold them now: what a save, a copy
    // and the preview build the page of.
    TExportInputs PageInputs();

protected:
    // A drop of local files loads the first of them.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The view takes the room beyond the start size; the controls to its
    // right keep their distance from its right edge, those below it theirs
    // from the window's bottom.
    void resizeEvent(QResizeEvent* event) override;

private:
    // Something the page depends on changed: the shown preview follows once
    // the events at hand are done, so a burst of changes redraws it once.
    void PreviewChanged();
    void RefreshPreview();
    // What the status line and the preview say of the frame now: a frame
    // that lies wholly outside the picture reads no pixel of it.
    QString FrameWarning();
    void ShowFrameWarning();
    // The frame of those inputs, with the pixels per cell.
    TCellFrame PageFrame(const TExportInputs& inputs);
    // What the load command reaches of the window.
    TLoadPorts LoadPorts();
    // Binds the controls' and the decoder's events to the handlers above.
    void BindHandlers();
    // Runs a decode with the load command off: no second load starts while
    // the decode lets the window's events run.
    void DecodeWithLoadButtonOff(const std::function<void()>& decode);
    // The frame N x K picture pixels a side.
    void SizeFrame();
    // The commands and their keys, and which of them can run now.
    void CreateCommands();
    void UpdateCommands();
    // Puts the drop-down on the view's zoom without running its handler.
    void ShowZoomInBox();
    // Which edges of the window a control keeps its distance from.
    // BottomRight moves right and down with the window's growth.
    enum class TAnchor { Grows, Right, Bottom, BottomWide, BottomRight };
    void Anchor(QWidget* control, TAnchor anchor);

    // The control of a page setting (its key in PageOptionTable), named by
    // the table: PageInputs reads it as its setting's form says, and a
    // change of it refreshes the preview (BindHandlers).
    void SettingControl(const char* key, QWidget* control);
    std::vector<std::pair<const TPageOption*, QWidget*>> settingControls_;

    // Run by Button1Click and the decoder's three handlers.
    std::unique_ptr<TLoadCommand> loadCommand_;

    // The controls' places at the start size, from which every other size
    // places them.
    struct TAnchored {
        QWidget* control;
        QRect start;
        TAnchor anchor;
    };
    std::vector<TAnchored> anchored_;

    bool decoding_ = false;
    bool previewPlaced_ = false;
    bool previewRefreshPending_ = false;

    // The page of the inputs as save and copy write it: with アニメーション
    // and an animation loaded, the page of all its frames.
    bool AnimatedPage(const TExportInputs& inputs) const;
    // After a load: keeps the file's bytes when it is an animation.
    void KeepAnimation(const std::string& fileName);
    TTextArtPage PageOfInputs(const TExportInputs& inputs);
};

// The program's window, created at start.
extern TForm1* Form1;
