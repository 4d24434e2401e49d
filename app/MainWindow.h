// The main window: the picture with its selection frame, the cell count,
// glyph, title and background colour, and the load, save and exit buttons.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Controls.h"
#include "platform/Form.h"

class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class TColorDialog;
class TComboBox;
class TIJGJpeg;
class TImage;
class TLoadCommand;
struct TLoadPorts;
class TOpenDialog;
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

    // The window's controls and components; it owns them all.
    TScrollBox* ScrollBox1;
    TImage* Image1;
    TShape* Shape1;
    QPushButton* Button1;
    TOpenDialog* OpenDialog1;
    QPushButton* Button2;
    TIJGJpeg* IJGJpeg1;
    TProgressBar* ProgressBar1;
    QPushButton* Button3;
    TSpinEdit* SpinEdit1;
    QLabel* Label1;
    QLabel* Label2;
    TShape* Shape2;
    QLineEdit* Edit2;
    QLabel* Label3;
    QLabel* Label4;
    TColorDialog* ColorDialog1;
    TSaveDialog* SaveDialog1;
    TComboBox* edit1;

    // Handlers. Sender, Button and Shift are not looked at: every mouse
    // button acts alike.
    void Image1MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void IJGJpeg1Callback(TComponent* Sender, int32_t param1, int32_t param2);
    void IJGJpeg1Finish(TComponent* Sender);
    void IJGJpeg1Error(TComponent* Sender, const std::string& ErrorMsg);
    void Button3Click(QObject* Sender);
    void SpinEdit1Change(QObject* Sender);
    void Shape2MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void Shape1MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void Shape1MouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void Shape1MouseMove(QObject* Sender, TShiftState Shift, int32_t X, int32_t Y);

    // Set while a button pressed on the frame is held.
    bool FrameDragging() const { return frameDragging_; }

private:
    TLoadPorts LoadPorts();
    void BindHandlers();
    void DecodeWithLoadButtonOff(const std::function<void()>& decode);

    std::unique_ptr<TLoadCommand> loadCommand_;

    // Dragging the frame: set by a press on it, with the frame-relative
    // point where it was grabbed, which the pointer then keeps.
    bool frameDragging_ = false;
    int32_t dragAnchorX_ = 0;
    int32_t dragAnchorY_ = 0;
};

// The program's window, created at start.
extern TForm1* Form1;
