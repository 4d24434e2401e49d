// The load command: puts a picture file into a picture. A JPEG name, or a
// name with a JPEG's extension in another spelling, goes through the
// decoder, whose BMP file image the picture then reads, turned upright as
// the file's Exif orientation says; any other name goes to the picture's own
// loader, which picks the kind by the extension. The window
// runs it from its load button; it reaches the window only through the ports
// below, so tests and a command line run it without one.
#pragma once

#include "platform/GuiOnly.h"

#include <functional>
#include <optional>
#include <string>

#include "engine/JpegNames.h"
#include "engine/Orientation.h"
#include "platform/Dialog.h"

class TIJGJpeg;
class TPicture;
class TUprightRows;

// The open dialog as the load command asks it.
using IOpenDialog = IFileNameDialog;

// What the load command needs around it. Each port has a default that
// suits a run without a window; the window sets all of them.
struct TLoadPorts {
    // One of the decoder's messages; the decode waits until it returns.
    std::function<void(const std::string& text)> ShowMessage = [](const std::string&) {};
    // At every progress report of the decoder: lets pending events run.
    std::function<void()> ProcessMessages = [] {};
    // Runs work that has no progress reports of its own (reading the decoded
    // picture) while pending events go on running; raises what it raises.
    std::function<void(const std::function<void()>& work)> ProcessMessagesWhile =
        [](const std::function<void()>& work) { work(); };
    // Runs the decode, which lets pending events run at its progress
    // reports (the window keeps its load button off meanwhile).
    std::function<void(const std::function<void()>& decode)> AroundDecode =
        [](const std::function<void()>& decode) { decode(); };
    // After the picture holds a file's picture: the file's name and the kind
    // it was read as ("jpg" for the decoder's; empty: by its name).
    std::function<void(const std::string& fileName, const std::string& kind)> Loaded =
        [](const std::string&, const std::string&) {};
};

class TLoadCommand {
public:
    // Loads into `picture` through `decoder`; both must outlive the command.
    // The decoder's events are bound by its owner: to the window's handlers,
    // which call Progress, Message and Finish, or by BindDecoderEvents.
    TLoadCommand(TPicture& picture, TIJGJpeg& decoder, TLoadPorts ports = {});

    // The load button: asks the dialog for a name and loads that file.
    // Nothing happens while a decode runs, when the dialog is cancelled or
    // when it gives an empty name.
    void Run(IOpenDialog& openDialog);

    // The two branches for one named file. True when the picture now holds
    // the file's picture. A decode that ends with the decoder's messages
    // gives false; a file that cannot be opened or read, or a memory
    // shortage, raises the platform's error. Either way the picture keeps
    // what it held. Refuses (false) while a decode runs, without touching it.
    // A `kind` (an extension, as the command line reads it from the file's
    // first bytes: PictureKindOfFile) replaces the name's: "jpg" the
    // decoder, any other the picture's loader for that extension.
    bool Load(const std::string& fileName, const std::optional<std::string>& kind = std::nullopt);

    // The decoder's events.
    void Progress();
    void Message(const std::string& text);
    // After a complete decode: the picture reads the decoder's output and
    // shows it upright. A turn that finds no memory raises EOutOfMemory and
    // leaves the picture as it was.
    void Finish();
    // Binds the decoder's events to the three above, for a run without a
    // window.
    void BindDecoderEvents();

private:
    TPicture& picture_;
    TIJGJpeg& decoder_;
    TLoadPorts ports_;
    bool finished_ = false;                            // Finish has run for the decode in progress
    TOrientation orientation_ = TOrientation::Stored;  // the Exif orientation of the file being decoded
    // The picture turned upright while it is decoded, for that decode only.
    TUprightRows* upright_ = nullptr;
};
