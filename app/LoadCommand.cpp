#include "app/LoadCommand.h"

#include <cctype>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "jpeg/ExifOrientation.h"
#include "jpeg/IJGJpeg.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"

bool IsJpegName(const std::string& fileName)
{
    return fileName.find(".JPG") != std::string::npos || fileName.find(".jpg") != std::string::npos;
}

bool HasJpegExtension(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string ext = fileName.substr(dot + 1);
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif";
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
    // The same pixels whichever spelling the name has: one decoder, the
    // window's settings.
    if (!IsJpegName(fileName) && !HasJpegExtension(fileName)) {
        picture_.LoadFromFile(fileName);
        return true;
    }

    // Both streams exist before the decoder gets them, so a failure here
    // leaves nothing behind in the decoder.
    auto input = std::make_unique<TFileStream>(fileName, fmOpenRead);
    auto output = std::make_unique<TMemoryStream>();
    // The tag is read before the decoder takes the stream, which starts
    // where it was: the decode itself sees the file as always.
    const int orientation = ReadExifOrientation(*input);
    decoder_.InputStream = input.release();
    decoder_.OutputStream = output.release();
    finished_ = false;
    // Only for this decode: one that someone else starts is not turned.
    orientation_ = orientation;
    try {
        ports_.AroundDecode([this] { decoder_.Decode(); });
    } catch (...) {
        orientation_ = 1;
        throw;
    }
    orientation_ = 1;
    return finished_;
}

namespace {

// The same turn for a picture whose rows are kept bottom row first: the rows
// as they lie are the picture mirrored top-down, which turns the mirrors and
// the quarter turns into their partners.
int OrientationOfBottomUpRows(int orientation)
{
    static constexpr int kPartner[9] = {1, 4, 3, 2, 1, 6, 5, 8, 7};
    return orientation >= 1 && orientation <= 8 ? kPartner[orientation] : 4;
}

// Fills the upright picture from the stored one. A photograph's turn is
// split in two halves of rows, one on a thread of its own, so that a second
// core shortens it; a small picture is not worth the thread.
void TurnRows(const QImage& stored, QImage& upright, int orientation)
{
    const int height = upright.height();
    const int half = height / 2;
    if (qint64(upright.width()) * height < 1'000'000 || std::thread::hardware_concurrency() < 2) {
        OrientRows(stored, upright, orientation, 0, height);
        return;
    }
    // The other thread writes through an image of its own over the same
    // rows, so that the two never touch one image's bookkeeping at once.
    QImage firstHalf(upright.bits(), upright.width(), height, upright.bytesPerLine(), upright.format());
    std::exception_ptr failure;
    std::thread helper;
    try {
        helper = std::thread([&] {
            try {
                OrientRows(stored, firstHalf, orientation, 0, half);
            } catch (...) {
                failure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: all rows here.
        OrientRows(stored, upright, orientation, 0, height);
        return;
    }
    try {
        OrientRows(stored, upright, orientation, half, height);
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

// Turns the bitmap's picture upright. Orientation 1 leaves it alone, rows
// where the decoder put them. The turned picture is a new one, made only
// when there is memory for it (EOutOfMemory else, the bitmap unchanged).
void TurnUpright(TBitmap& bitmap, int orientation)
{
    if (orientation < 2 || orientation > 8 || bitmap.Empty())
        return;
    const QImage& stored = bitmap.Image();
    const int turn = bitmap.BottomUp() ? OrientationOfBottomUpRows(orientation) : orientation;
    if (turn == 1) {
        // Bottom-up rows of a picture to be mirrored top-down: as they lie,
        // they are the upright picture.
        bitmap.SetImage(stored);
        return;
    }
    QImage upright = NewOrientedImage(stored, turn);
    TurnRows(stored, upright, turn);
    bitmap.SetImage(std::move(upright));
}

}  // namespace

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
    // The turn of a photograph takes as long again; it runs there as well.
    ports_.ProcessMessagesWhile([&] {
        if (memory)
            decoded.LoadFromMemoryStream(*memory);
        else
            decoded.LoadFromStream(stream);
        TurnUpright(decoded, orientation_);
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
