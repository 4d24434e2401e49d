// Turning decoded pictures upright as their Exif orientation says
// (jpeg/ExifOrientation.h): whole pictures, parts of them, and a picture
// turned row by row while the decoder stores its rows.
#pragma once

#include "platform/GuiOnly.h"

#include <QImage>
#include <QSize>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "jpeg/ExifOrientation.h"
#include "engine/IJGJpeg.h"
#include "platform/LargeImage.h"

// The picture turned upright, in the format it had. A picture that nobody else holds is mirrored in
// place; other turns make a second picture (EOutOfMemory when there is no
// room for it, the stored picture unharmed).
QImage OrientImage(QImage stored, TOrientation orientation);

// The same in parts, for a caller that turns a large picture between the
// handling of its messages: a picture of the upright size and the stored
// format, its pixels not yet set (EOutOfMemory when there is no room), then
// its rows [firstRow, endRow) filled from the stored picture, in any order
// of parts. Pixels of whole bytes only (8, 16, 24, 32 or 64 bits); another
// format, or an upright picture of another size or depth, raises an error.
QImage NewOrientedImage(const QImage& stored, TOrientation orientation);
void OrientRows(const QImage& stored, QImage& upright, TOrientation orientation, int firstRow, int endRow);

// The same for a picture that arrives row by row while it is being made,
// each row wherever its maker keeps it: fills the pixels of the upright
// picture (made by NewOrientedImage or of the same size and depth) that
// come from stored rows [firstRow, endRow). rows[y] is stored row y of a
// picture of `storedSize` whose pixels are `bytesPerPixel` bytes (1, 2, 3,
// 4 or 8) as in the upright picture; only the rows of the range are read.
// Parts in any order make the same picture as OrientRows over all rows.
void OrientStoredRows(const uchar* const* rows, QSize storedSize, int bytesPerPixel, QImage& upright,
                      TOrientation orientation, int firstRow, int endRow);

// Fills the upright picture (made by NewOrientedImage) from the stored one.
// A photograph's turn is split in two halves of rows, one on a thread of
// its own, so that a second core shortens it; a small picture is not worth
// the thread.
void TurnRows(const QImage& stored, QImage& upright, TOrientation orientation);

// Below this many pixels a turn is quick enough on one thread after the
// read: not worth a second thread.
inline constexpr qint64 kTurnOnTwoThreads = 1'000'000;

// A photograph turned upright while it is decoded: a worker thread turns
// the rows in bands as the decoder stores them, so that the turn takes the
// second core's time during the decode, which runs on one, instead of
// time after it. The decoder decodes the rows into a few bands of the
// turn's own, used in turns, not into the BMP: the stored picture is never
// made, which spares the first touch of as much memory again (a band not
// yet turned when the decoder needs its place is turned by the decoding
// thread itself). Only for the decoder's 24-bit rows (the bitmap's pixels
// as they are) of a picture large enough to be worth the thread; otherwise
// it does nothing and the picture is turned after the read.
class TUprightRows final : public IRowObserver {
public:
    explicit TUprightRows(TOrientation orientation) : orientation_(orientation) {}
    ~TUprightRows() { RowsEnd(); }
    TUprightRows(const TUprightRows&) = delete;
    TUprightRows& operator=(const TUprightRows&) = delete;

    // Whether the orientation moves pixels: the mirror top-down does not,
    // the rows as the BMP keeps them (bottom row first) are upright already.
    bool Wanted() const
    {
        return orientation_ != TOrientation::Stored && orientation_ != TOrientation::MirrorTopDown;
    }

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
        bandsDone_.assign(size_t((height + kBandRows - 1) / kBandRows), false);
        rowBytes_ = (qsizetype(width) * 3 + 3) & ~qsizetype(3);
        // Without room for it, the rows go to the BMP as they would.
        ring_.reset(new (std::nothrow) uchar[size_t(rowBytes_) * kRingRows]);
        try {
            worker_ = std::thread([this] { Work(); });
        } catch (const std::system_error&) {
            ownView_ = QImage();
            upright_ = QImage();  // no thread to be had: turned after the read
            ring_.reset();
        }
    }

    // A place in the ring, free once the rows a ring before it are turned.
    uint8_t* RowPlace(int32_t y) noexcept override
    {
        if (!worker_.joinable() || !ring_)
            return nullptr;
        if (y >= kRingRows) {
            // The band of the row a ring before is whole, stored: it can be
            // taken if nobody has taken it.
            std::unique_lock lock(mutex_);
            while (doneThrough_ <= y - kRingRows) {
                if (!TurnNextBand(lock, ownView_))
                    done_.wait(lock);  // the worker is turning it
                else if (testHooks && testHooks->decoderTurned)
                    testHooks->decoderTurned();
            }
        }
        return ring_.get() + qsizetype(y % kRingRows) * rowBytes_;
    }

    // Whether the rows went to the ring: the BMP does not hold the picture.
    bool RowsKeptApart() const { return ring_ != nullptr; }

    // For tests, which pace the two threads: called by the worker before it
    // takes its first band, and by the decoding thread after each band it
    // turned itself because the worker had not. Neither may raise.
    struct TTestHooks {
        std::function<void()> workerStarts;
        std::function<void()> decoderTurned;
    };
    static inline TTestHooks* testHooks = nullptr;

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
    static constexpr int kRingRows = 4 * kBandRows;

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
        bandsDone_[size_t(first / kBandRows)] = true;
        while (doneThrough_ < storedSize_.height() && bandsDone_[size_t(doneThrough_ / kBandRows)])
            doneThrough_ = std::min(storedSize_.height(), doneThrough_ + kBandRows);
        done_.notify_all();
        return true;
    }

    void Work() noexcept
    {
        if (testHooks && testHooks->workerStarts)
            testHooks->workerStarts();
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

    const TOrientation orientation_;
    QSize storedSize_;
    QImage upright_;                    // the worker's view of the upright pixels
    QImage ownView_;                    // the decoding thread's
    std::vector<const uint8_t*> rows_;  // the decoder's rows; those below stored_ are read
    std::unique_ptr<uchar[]> ring_;     // kRingRows rows where the decoder decodes, in turns
    qsizetype rowBytes_ = 0;            // a row of the ring, as the BMP pads it
    std::thread worker_;
    // Guards what follows.
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::condition_variable done_;  // a band is turned
    std::vector<bool> bandsDone_;
    int doneThrough_ = 0;  // the rows above this one are all turned
    int stored_ = 0;       // rows that may be turned
    int next_ = 0;         // the first row of the next band to take
    int turned_ = 0;       // rows turned
    bool failed_ = false;  // a band could not be turned
    bool ended_ = false;   // no rows will come
};
