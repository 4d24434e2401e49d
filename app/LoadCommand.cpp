#include "app/LoadCommand.h"

#include <memory>
#include <optional>
#include <utility>

#include "engine/IJGJpeg.h"
#include "jpeg/OrientImage.h"
#include "platform/Graphics.h"
#include "engine/Streams.h"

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

bool TLoadCommand::Load(const std::string& fileName, const std::optional<std::string>& kind)
{
    // A call from a handler that runs during a decode must not touch the
    // running decode's streams.
    if (decoder_.Decoding())
        return false;
    // The same pixels whichever spelling the name has: one decoder, the
    // window's settings.
    if (kind ? *kind != "jpg" : !IsJpegName(fileName) && !HasJpegExtension(fileName)) {
        if (kind)
            picture_.LoadFromFileAs(fileName, *kind);
        else
            picture_.LoadFromFile(fileName);
        ports_.Loaded(fileName, kind.value_or(""));
        return true;
    }

    // Both streams exist before the decoder gets them, so a failure here
    // leaves nothing behind in the decoder.
    auto input = std::make_unique<TFileStream>(fileName, fmOpenRead);
    auto output = std::make_unique<TMemoryStream>();
    decoder_.InputStream = input.release();
    decoder_.OutputStream = output.release();
    finished_ = false;
    // The tag comes with the file's header; only for this decode: one that
    // someone else starts is not turned.
    std::optional<TUprightRows> upright;
    decoder_.RowObserver = nullptr;
    decoder_.OnHeader = [this, &upright](TComponent*) {
        orientation_ = decoder_.Orientation();
        upright.emplace(orientation_);
        upright_ = &*upright;
        decoder_.RowObserver = upright->Wanted() ? upright_ : nullptr;
    };
    const auto forget = [this] {
        orientation_ = TOrientation::Stored;
        upright_ = nullptr;
        decoder_.RowObserver = nullptr;
        decoder_.OnHeader = nullptr;
    };
    try {
        ports_.AroundDecode([this] { decoder_.Decode(); });
    } catch (...) {
        forget();
        throw;
    }
    forget();
    if (finished_)
        ports_.Loaded(fileName, "jpg");
    return finished_;
}

namespace {

// Turns the bitmap's picture upright. Stored leaves it alone, rows
// where the decoder put them. The turned picture is a new one, made only
// when there is memory for it (EOutOfMemory else, the bitmap unchanged).
void TurnUpright(TBitmap& bitmap, TOrientation orientation)
{
    if (orientation == TOrientation::Stored || bitmap.Empty())
        return;
    const QImage& stored = bitmap.Image();
    const TOrientation turn = bitmap.BottomUp() ? OrientationOfBottomUpRows(orientation) : orientation;
    if (turn == TOrientation::Stored) {
        // Bottom-up rows of a picture to be mirrored top-down: as they lie,
        // they are the upright picture.
        bitmap.SetImage(stored);
        return;
    }
    QImage upright = NewOrientedImage(stored, turn);
    TurnRows(stored, upright, turn);
    bitmap.SetImage(std::move(upright));
}

// Puts the picture turned during the decode in place of the bitmap's, which
// is the same picture as stored, read from the decoder's BMP. False when it
// is not the picture that the bitmap holds.
bool TakeUpright(TBitmap& bitmap, QImage upright, TOrientation orientation)
{
    const QImage& stored = bitmap.Image();
    if (upright.isNull() || stored.format() != upright.format() ||
        OrientedSize(stored.size(), orientation) != upright.size())
        return false;
    const bool transposed = Transposes(orientation);
    upright.setDotsPerMeterX(transposed ? stored.dotsPerMeterY() : stored.dotsPerMeterX());
    upright.setDotsPerMeterY(transposed ? stored.dotsPerMeterX() : stored.dotsPerMeterY());
    bitmap.SetImage(std::move(upright));
    return true;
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
    // A photograph was turned during the decode; any other turn takes as
    // long again as the read and runs there as well.
    QImage turned = upright_ ? upright_->Take() : QImage();
    // Rows decoded into the turn's own bands are nowhere else.
    if (turned.isNull() && upright_ && upright_->RowsKeptApart())
        throw Exception("向きを直す画像の形式が合いません");
    ports_.ProcessMessagesWhile([&] {
        if (memory)
            decoded.LoadFromMemoryStream(*memory);
        else
            decoded.LoadFromStream(stream);
        if (!TakeUpright(decoded, std::move(turned), orientation_))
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
