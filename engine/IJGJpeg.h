// The JPEG decoder component: decodes one JPEG picture from InputStream into
// a Windows BMP file image in OutputStream, with progress and message events.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/OutputSettings.h"
#include "engine/Component.h"
#include "engine/Exceptions.h"
#include "engine/Orientation.h"

class TStream;
class TProgressState;
struct jpeg_decompress_struct;

// Progress: param1 is 100 x the passes expected, param2 the progress in
// hundredths of a pass; the end report is (0, -1).
using TIJGCallbackEvent = std::function<void(TComponent* Sender, int32_t param1, int32_t param2)>;
// A message of the JPEG library, as its formatter wrote it.
using TIJGErrorEvent = std::function<void(TComponent* Sender, const std::string& ErrorMsg)>;
using TIJGNotifyEvent = std::function<void(TComponent* Sender)>;

// Misuse of the component and its internal faults; leaves Decode.
class EIJGJpegError : public Exception {
public:
    using Exception::Exception;
};

// Stops the library from inside; Decode absorbs it.
class EIJGInnerError : public Exception {
public:
    using Exception::Exception;
};

// The most scans a file may have, for every decode of ours. Every scan of a
// multi-scan JPEG goes over the whole picture again, so a few bytes per
// scan can keep a decode busy for minutes. Ordinary progressive files have
// about ten; libjpeg-turbo's own TurboJPEG interface stops at the same
// number.
inline constexpr int kMaxJpegScans = 500;

namespace IJGJpegMessages {
inline constexpr const char* StreamsNotReady = "入出力ストリームの準備が出来ていません。";
inline constexpr const char* BadDct = "INTERNAL_ERROR";
inline constexpr const char* BadDither = "IJGJPEGコンポ内部のエラーです。";
inline constexpr const char* Aborted = "処理を中断します。";
inline constexpr const char* Busy = "IJGJPEGコンポはデコード中です。";
}  // namespace IJGJpegMessages

// Someone who reads the decoded picture while the decode goes on, row by
// row as the decoder stores it (TIJGJpeg::RowObserver). Everything comes on
// the decoding thread, in this order.
class IRowObserver {
public:
    // Before the first row: the picture's size and its rows' form as the
    // BMP keeps them (24 bits per pixel: blue, green, red; 8: grey or
    // colour indices). What it raises ends the decode, without RowsEnd.
    virtual void RowsStart(int32_t width, int32_t height, int32_t bitsPerPixel) = 0;
    // Row y (0 is the top row) lies decoded at `row`, where it stays
    // unchanged until RowsEnd (or, at a place of the observer's own, until
    // the observer moves on).
    virtual void RowStored(int32_t y, const uint8_t* row) noexcept = 0;
    // Where row y of a 24-bit picture is to be decoded: a row of the BMP's
    // row size in the observer's own memory, or none (the default) for the
    // BMP's own place. A row decoded at the observer's place is not in the
    // BMP, whose pixels for it stay as they were: the observer keeps the
    // picture itself. Asked for each row before it is decoded.
    virtual uint8_t* RowPlace(int32_t) noexcept { return nullptr; }
    // Before the rows are written out and freed, however the decode ends:
    // from its return on none of them may be read.
    virtual void RowsEnd() noexcept = 0;

protected:
    ~IRowObserver() = default;
};

class TIJGJpeg : public TComponent {
public:
    explicit TIJGJpeg(TComponent* owner = nullptr);
    ~TIJGJpeg() override;

    // The JPEG data (readable, seekable) and the receiver of the BMP
    // (writable, seekable). Set them before every Decode; from the call of
    // Decode on they belong to the component, which frees them when the
    // decode ends and sets both to none.
    TStream* InputStream = nullptr;
    TStream* OutputStream = nullptr;
    // Not owned; none by default. Told of the decoded rows of every Decode
    // while it is set.
    IRowObserver* RowObserver = nullptr;

    bool Progressive() const { return progressive_; }  // stored only
    void SetProgressive(bool value) { progressive_ = value; }
    int32_t Quality() const { return quality_; }  // stored only
    void SetQuality(int32_t value);               // clamped to 0..100
    bool ProgressReport() const { return progressReport_; }
    void SetProgressReport(bool value) { progressReport_ = value; }
    bool ErrorStop() const { return errorStop_; }
    void SetErrorStop(bool value) { errorStop_ = value; }
    bool Color256() const { return color256_; }
    void SetColor256(bool value) { color256_ = value; }
    bool Grayscale() const { return grayscale_; }
    void SetGrayscale(bool value) { grayscale_ = value; }
    TDctMode Dct() const { return dct_; }
    void SetDct(TDctMode value) { dct_ = value; }
    TDitherMode Dither() const { return dither_; }
    void SetDither(TDitherMode value) { dither_ = value; }
    TJpegOutputSettings OutputSettings() const { return {grayscale_, color256_, dct_, dither_}; }
    void SetOutputSettings(const TJpegOutputSettings& settings)
    {
        SetGrayscale(settings.grayscale);
        SetColor256(settings.color256);
        SetDct(settings.dct);
        SetDither(settings.dither);
    }
    // Not owned; becomes none when that bar is destroyed.
    TProgressState* ProgressBar() const { return progressBar_; }
    void SetProgressBar(TProgressState* value);

    TIJGCallbackEvent OnCallback;
    TIJGErrorEvent OnError;
    TIJGNotifyEvent OnStart;   // never fired
    TIJGNotifyEvent OnFinish;  // after a complete decode, OutputStream at 0
    // After the file's header is read, before any output: Orientation() is
    // the file's now, and RowObserver may still be set for this decode.
    TIJGNotifyEvent OnHeader;

    // The Exif orientation of the file being decoded, read with its header
    // (Stored without a tag); it stays until the next decode reads one.
    TOrientation Orientation() const { return orientation_; }

    // Runs one whole decode. Library messages go to OnError; a fatal one
    // ends the decode quietly. Raises EIJGJpegError for misuse (also for a
    // call while this component decodes) and passes on stream, memory and
    // OnFinish exceptions.
    void Decode();
    bool Decoding() const { return decodeState_ != TDecodeState::Idle; }

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend struct TIJGJpegHooks;
    struct TDecodeRecords;

    void RunSteps(TDecodeRecords& records);
    static void EndRows(TDecodeRecords& records) noexcept;
    void CleanUp(TDecodeRecords& records);

    // The report channel: synchronous, on the decoding thread, in order.
    enum class TReport { Progress, Error };
    void MessageHook(const std::string& text);
    void ProgressHook(int32_t total, int32_t position);
    void Report(TReport report);
    void ProgressReportHandler();
    void ErrorReportHandler();

    bool firstReport_ = false;
    std::unique_ptr<jpeg_decompress_struct> cinfo_;
    bool progressive_ = false;
    int32_t quality_ = 75;
    bool progressReport_ = true;
    bool errorStop_ = true;
    bool color256_ = false;
    bool grayscale_ = false;
    TProgressState* progressBar_ = nullptr;
    TComponent* progressBarComponent_ = nullptr;  // the same bar, for notifications
    // From the start of Decode to the end of its clean-up.
    enum class TDecodeState : uint8_t { Idle, Decoding };
    TDecodeState decodeState_ = TDecodeState::Idle;
    TDctMode dct_ = dctInt;
    TDitherMode dither_ = dithFS;
    TOrientation orientation_ = TOrientation::Stored;

    bool abort_ = false;
    int32_t reportedTotal_ = 0;
    int32_t reportedPosition_ = 0;
    int32_t rememberedMax_ = 0;
    std::string reportedText_;
};
