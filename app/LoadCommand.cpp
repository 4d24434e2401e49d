#include "app/LoadCommand.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "jpeg/ExifOrientation.h"
#include "jpeg/IJGJpeg.h"
#include "platform/Graphics.h"
#include "platform/LargeMemory.h"
#include "platform/Streams.h"

namespace {

// Below this many pixels a turn is quick enough on one thread after the
// read: not worth a second thread.
constexpr qint64 kTurnOnTwoThreads = 1'000'000;

}  // namespace

// A photograph turned upright while it is decoded: a worker thread turns
// the rows in bands as the decoder stores them, so that the turn takes the
// second core's time during the decode, which runs on one, instead of
// time after it. Only for the decoder's 24-bit rows (the bitmap's pixels as
// they are) of a picture large enough to be worth the thread; otherwise it
// does nothing and the picture is turned after the read.
class TUprightRows final : public IRowObserver {
public:
    explicit TUprightRows(int orientation) : orientation_(orientation) {}
    ~TUprightRows() { RowsEnd(); }
    TUprightRows(const TUprightRows&) = delete;
    TUprightRows& operator=(const TUprightRows&) = delete;

    // Whether the orientation moves pixels: the mirror top-down does not,
    // the rows as the BMP keeps them (bottom row first) are upright already.
    bool Wanted() const { return orientation_ >= 2 && orientation_ <= 8 && orientation_ != 4; }

    void RowsStart(int32_t width, int32_t height, int32_t bitsPerPixel) override
    {
        if (bitsPerPixel != 24 || qint64(width) * height < kTurnOnTwoThreads ||
            std::thread::hardware_concurrency() < 2)
            return;
        storedSize_ = QSize(width, height);
        // The decode stops with EOutOfMemory when there is no room for it.
        upright_ = NewBgr24Image(OrientedSize(storedSize_, orientation_).width(),
                                 OrientedSize(storedSize_, orientation_).height());
        // The decoding thread writes through an image of its own over the
        // same pixels, so that the two threads never touch one image's
        // bookkeeping at once.
        ownView_ = QImage(upright_.bits(), upright_.width(), upright_.height(), upright_.bytesPerLine(),
                          upright_.format());
        rows_.assign(size_t(height), nullptr);
        try {
            worker_ = std::thread([this] { Work(); });
        } catch (const std::system_error&) {
            ownView_ = QImage();
            upright_ = QImage();  // no thread to be had: turned after the read
        }
    }

    void RowStored(int32_t y, const uint8_t* row) noexcept override
    {
        if (!worker_.joinable())
            return;
        rows_[size_t(y)] = row;
        // The worker wakes for whole bands only, a few dozen times a picture.
        if ((y + 1) % kBandRows == 0 || y + 1 == storedSize_.height()) {
            {
                std::lock_guard lock(mutex_);
                stored_ = y + 1;
            }
            arrived_.notify_one();
        }
    }

    void RowsEnd() noexcept override
    {
        if (!worker_.joinable())
            return;
        {
            std::unique_lock lock(mutex_);
            ended_ = true;
            arrived_.notify_one();
            // The bands still waiting are turned here too: a worker that the
            // system keeps waiting (a busy machine) must not keep the window
            // waiting on it.
            if (stored_ == storedSize_.height())
                while (TurnNextBand(lock, ownView_)) {}
        }
        worker_.join();
    }

    // The upright picture when every row has been turned, else a null image.
    QImage Take()
    {
        if (worker_.joinable() || failed_ || turned_ != storedSize_.height())
            return {};
        ownView_ = QImage();
        return std::move(upright_);
    }

private:
    static constexpr int kBandRows = 64;

    // Turns the next band of stored rows not yet taken, outside the lock;
    // false when there is none now.
    bool TurnNextBand(std::unique_lock<std::mutex>& lock, QImage& upright) noexcept
    {
        if (next_ >= stored_)
            return false;
        const int first = next_;
        const int end = std::min(stored_, first + kBandRows);
        next_ = end;
        lock.unlock();
        bool turned = true;
        try {
            OrientStoredRows(rows_.data(), storedSize_, 3, upright, orientation_, first, end);
        } catch (...) {
            turned = false;
        }
        lock.lock();
        turned_ += end - first;
        failed_ = failed_ || !turned;
        return true;
    }

    void Work() noexcept
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            arrived_.wait(lock, [this] { return next_ < stored_ || ended_; });
            // A decode that ended before its last row gives no picture.
            if (ended_ && stored_ < storedSize_.height())
                return;
            if (!TurnNextBand(lock, upright_))
                return;  // ended, every band taken
        }
    }

    const int orientation_;
    QSize storedSize_;
    QImage upright_;                    // the worker's view of the upright pixels
    QImage ownView_;                    // the decoding thread's
    std::vector<const uint8_t*> rows_;  // the decoder's rows; those below stored_ are read
    std::thread worker_;
    // Guards what follows.
    std::mutex mutex_;
    std::condition_variable arrived_;
    int stored_ = 0;       // rows that may be turned
    int next_ = 0;         // the first row of the next band to take
    int turned_ = 0;       // rows turned
    bool failed_ = false;  // a band could not be turned
    bool ended_ = false;   // no rows will come
};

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
        return true;
    }

    // Both streams exist before the decoder gets them, so a failure here
    // leaves nothing behind in the decoder.
    auto input = std::make_unique<TFileStream>(fileName, fmOpenRead);
    auto output = std::make_unique<TMemoryStream>();
    // The tag is read before the decoder takes the stream, which starts
    // where it was: the decode itself sees the file as always.
    const int orientation = ReadExifOrientation(*input);
    TUprightRows upright(orientation);
    decoder_.InputStream = input.release();
    decoder_.OutputStream = output.release();
    finished_ = false;
    // Only for this decode: one that someone else starts is not turned.
    orientation_ = orientation;
    upright_ = &upright;
    decoder_.RowObserver = upright.Wanted() ? &upright : nullptr;
    const auto forget = [this] {
        orientation_ = 1;
        upright_ = nullptr;
        decoder_.RowObserver = nullptr;
    };
    try {
        ports_.AroundDecode([this] { decoder_.Decode(); });
    } catch (...) {
        forget();
        throw;
    }
    forget();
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
    if (qint64(upright.width()) * height < kTurnOnTwoThreads || std::thread::hardware_concurrency() < 2) {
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

// Puts the picture turned during the decode in place of the bitmap's, which
// is the same picture as stored, read from the decoder's BMP. False when it
// is not the picture that the bitmap holds.
bool TakeUpright(TBitmap& bitmap, QImage upright, int orientation)
{
    const QImage& stored = bitmap.Image();
    if (upright.isNull() || stored.format() != upright.format() ||
        OrientedSize(stored.size(), orientation) != upright.size())
        return false;
    const bool transposed = OrientationTransposes(orientation);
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
