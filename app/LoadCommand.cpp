#include "app/LoadCommand.h"

#include <memory>
#include <utility>

#include "jpeg/IJGJpeg.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"

bool IsJpegName(const std::string& fileName)
{
    return fileName.find(".JPG") != std::string::npos || fileName.find(".jpg") != std::string::npos;
}

TLoadCommand::TLoadCommand(TPicture& picture, TIJGJpeg& decoder, TLoadPorts ports)
    : picture_(picture), decoder_(decoder), ports_(std::move(ports))
{
}

void TLoadCommand::Run(IOpenDialog& openDialog)
{
    // The decoder takes one picture at a time: no second dialog meanwhile.
    if (decoder_.Decoding())
        return;
    if (!openDialog.Execute())
        return;
    const std::string fileName = openDialog.FileName();
    if (fileName.empty())
        return;
    Load(fileName);
}

bool TLoadCommand::Load(const std::string& fileName)
{
    // A call from a handler that runs during a decode must not touch the
    // running decode's streams.
    if (decoder_.Decoding())
        return false;
    if (!IsJpegName(fileName)) {
        picture_.LoadFromFile(fileName);
        return true;
    }

    // Both streams exist before the decoder gets them, so a failure here
    // leaves nothing behind in the decoder.
    auto input = std::make_unique<TFileStream>(fileName, fmOpenRead);
    auto output = std::make_unique<TMemoryStream>();
    decoder_.InputStream = input.release();
    decoder_.OutputStream = output.release();
    finished_ = false;
    ports_.AroundDecode([this] { decoder_.Decode(); });
    return finished_;
}

void TLoadCommand::Progress()
{
    ports_.ProcessMessages();
}

void TLoadCommand::Message(const std::string& text)
{
    ports_.ShowMessage(text);
}

void TLoadCommand::Finish()
{
    // Read completely before the picture changes, so a failed read (memory
    // exhausted) leaves the picture shown as it was, an icon too.
    // A photograph's read takes longer than the window may go without
    // reacting: it runs beside the message processing.
    // From the memory stream that was made only to hand the picture over,
    // the bitmap keeps the decoded BMP's own bytes instead of a copy.
    TBitmap decoded;
    TStream& stream = *decoder_.OutputStream;
    auto* memory = dynamic_cast<TMemoryStream*>(&stream);
    ports_.ProcessMessagesWhile([&] {
        if (memory)
            decoded.LoadFromMemoryStream(*memory);
        else
            decoded.LoadFromStream(stream);
    });
    picture_.Bitmap()->Assign(decoded);  // shares the pixels, no copy
    // The view takes the new size and repaints.
    picture_.Changed();
    finished_ = true;
}

void TLoadCommand::BindDecoderEvents()
{
    decoder_.OnCallback = [this](TComponent*, int32_t, int32_t) { Progress(); };
    decoder_.OnError = [this](TComponent*, const std::string& text) { Message(text); };
    decoder_.OnFinish = [this](TComponent*) { Finish(); };
}
