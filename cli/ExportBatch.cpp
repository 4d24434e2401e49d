#include "cli/ExportBatch.h"

#include <QDir>
#include <QFileInfo>
#include <map>
#include <algorithm>
#include <atomic>
#include <climits>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "engine/AnimatedPage.h"
#include "engine/AnimatedPicture.h"
#include "engine/JpegNames.h"
#include "engine/MemoryGuard.h"
#include "cli/LibraryMessages.h"
#include "cli/PictureKind.h"
#include "cli/WholePicture.h"
#include "cli/StreamedCells.h"
#include "engine/CellAverage.h"
#include "engine/PagePipeline.h"
#include "export/HtmlExport.h"
#include "export/PagePreview.h"
#include "export/PageText.h"
#include "engine/Exceptions.h"
#include "engine/TextArtPage.h"
#include "engine/IJGJpeg.h"
#include "engine/ErrorText.h"
#include "platform/FileNames.h"

namespace {

// The page's name for a picture: its name without the last extension, then
// ".html" (".png" for a picture of the page).
QString PageName(const QString& picture, TOutputFormat format)
{
    const QString name = QFileInfo(picture).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? name.left(dot) : name) +
           (format == TOutputFormat::Png ? QStringLiteral(".png") : QStringLiteral(".html"));
}

QString BesidePicture(const QString& picture, TOutputFormat format)
{
    const QString name = QFileInfo(picture).fileName();
    return picture.left(picture.size() - name.size()) + PageName(picture, format);
}

QString InFolder(const QString& folder, const QString& picture, TOutputFormat format)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + PageName(picture, format)
                                             : folder + QLatin1Char('/') + PageName(picture, format);
}

std::atomic<TPagePictureWriter> pagePictureWriter{nullptr};

bool IsFolder(const QString& path)
{
    struct stat st {};
    return ::stat(FileNameBytes(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const QString& path)
{
    struct stat st {};
    return ::stat(FileNameBytes(path).c_str(), &st) == 0;
}

// The path from the root, its "." and ".." parts and repeated slashes
// taken out as written (for a path whose folders are not there to ask).
std::string CleanAbsolutePath(const std::string& path)
{
    std::string whole = path;
    if (path.empty() || path.front() != '/') {
        char here[PATH_MAX];
        whole = std::string(::getcwd(here, sizeof here) ? here : "") + "/" + path;
    }
    std::vector<std::string> parts;
    for (size_t start = 0; start <= whole.size();) {
        const size_t end = std::min(whole.find('/', start), whole.size());
        const std::string part = whole.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string clean;
    for (const std::string& part : parts)
        clean += "/" + part;
    return clean.empty() ? "/" : clean;
}

// What a path names, as a file rather than as a string, so that links and
// folders reached two ways compare equal: an existing file by its device
// and inode, a missing one by its folder's and its own name; a path whose
// folder is missing too by its clean absolute form.
std::string FileKey(const QString& path)
{
    const std::string bytes = FileNameBytes(path);
    const auto id = [](const TFileIdentity& identity) {
        return std::to_string(identity.device) + ":" + std::to_string(identity.inode);
    };
    if (const auto file = FileIdentityOf(bytes))
        return "file " + id(*file);
    if (const auto folder = FileIdentityOf(FolderOfPath(bytes)))
        return "in " + id(*folder) + "/" + LastPartOfPath(bytes);
    return "path " + CleanAbsolutePath(bytes);
}

}  // namespace

void SetPagePictureWriter(TPagePictureWriter writer)
{
    pagePictureWriter = writer;
}

std::optional<std::string> WritePageOutput(const std::string& fileName, const TExportSettings& settings,
                                           const TExportInputs& inputs, const TReadPixel& readPixel,
                                           const TReadBlock& readBlock)
{
    if (settings.format == TOutputFormat::Png) {
        const TPagePictureWriter writer = pagePictureWriter;
        if (!writer)
            throw Exception("pictures of pages need the window library, which is not loaded");
        const TPagePreview page = BuildPagePreview(inputs, readPixel, {}, readBlock);
        writer(fileName, page, settings.scale);
        if (!settings.verbose || settings.maxBytes <= 0 || !page.Difference)
            return std::nullopt;
        return LimitedByteCountText(page.ByteCount, *page.Difference);
    }
    TLimitReport limitReport;
    const TTextArtPage page = BuildExportPage(inputs, readPixel, {}, &limitReport, readBlock);
    WritePageFile(fileName, page);
    return LimitReportLine(settings, page, limitReport);
}

namespace {

// The file's bytes, all of them: a GIF's or WebP's frames are composed
// from them one at a time.
std::string FileBytes(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary | std::ios::ate);
    if (!in)
        throw EFOpenError(fileName);
    const std::streamoff size = in.tellg();
    if (size < 0)
        throw EReadError();
    EnsureMemoryFor(uint64_t(size));
    std::string bytes(size_t(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size))
        throw EReadError();
    return bytes;
}

bool IsAnimationData(const std::string& bytes)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    return IsGifData(data, bytes.size()) || IsAnimatedWebpData(data, bytes.size());
}

// The page of an animated picture's frames (--animate) or of one of them
// (--frame); nothing when the picture is to take the still way: a still
// picture, a single frame, the first frame alone.
std::optional<std::optional<std::string>> ConvertAnimation(const TPageJob& job,
                                                           const TExportSettings& settings,
                                                           std::vector<std::string>* warnings)
{
    if (!settings.animate && settings.frame <= 1)
        return std::nullopt;
    const std::string kind = PictureKindOfFile(FileNameBytes(job.picture));
    if (kind != "gif" && kind != "webp")
        return std::nullopt;
    try {
        const std::string bytes = FileBytes(FileNameBytes(job.picture));
        if (!IsAnimationData(bytes))
            return std::nullopt;
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        const TAnimationInfo scanned = ScanAnimation(data, bytes.size());
        if (settings.animate && scanned.frames <= 1)
            return std::nullopt;
        const TAnimationCells cells = ComposeAnimationCells(
            data, bytes.size(), settings,
            [&settings](int32_t w, int32_t h) { return ExportFrame(settings, w, h); },
            settings.frame > 1 ? settings.frame - 1 : -1);
        std::vector<std::string> messages;
        if (const auto outside = FrameOutsideWarning(cells.frame, cells.width, cells.height)) {
            if (settings.strict)
                return std::optional<std::string>(*outside);
            messages.push_back(*outside);
        }
        const TPageSettings pageSettings = FramePageSettings(settings, cells.frame);
        if (settings.format == TOutputFormat::Png) {
            // A picture shows one moment: the first frame of the page, or
            // the frame asked for.
            const TPagePictureWriter writer = pagePictureWriter;
            if (!writer)
                throw Exception("pictures of pages need the window library, which is not loaded");
            const TPagePreview shown = BuildAnimatedPagePreview(pageSettings, cells);
            writer(FileNameBytes(job.page), shown, settings.scale);
            if (settings.verbose && settings.maxBytes > 0 && shown.Difference)
                messages.push_back(LimitedByteCountText(shown.ByteCount, *shown.Difference));
        } else {
            TLimitReport limitReport;
            const TTextArtPage page = BuildAnimatedPage(pageSettings, cells, &limitReport);
            WritePageFile(FileNameBytes(job.page), page);
            if (const auto report = LimitReportLine(settings, page, limitReport))
                messages.push_back(*report);
        }
        if (warnings)
            *warnings = std::move(messages);
        return std::optional<std::string>();
    } catch (...) {
        return std::optional<std::string>(ReportText(MessageOf(std::current_exception())));
    }
}

}  // namespace

std::optional<std::string> FrameCountError(const TExportSettings& settings, const QString& picture)
{
    if (settings.frame <= 1)
        return std::nullopt;
    int32_t frames = 1;
    try {
        const std::string kind = PictureKindOfFile(FileNameBytes(picture));
        if (kind == "gif" || kind == "webp") {
            const std::string bytes = FileBytes(FileNameBytes(picture));
            if (IsAnimationData(bytes))
                frames = ScanAnimation(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).frames;
        }
    } catch (...) {
        return std::nullopt;  // the conversion says what is wrong with the file
    }
    if (settings.frame <= frames)
        return std::nullopt;
    return "--frame " + std::to_string(settings.frame) + ": '" + picture.toStdString() + "' has " +
           std::to_string(frames) + (frames == 1 ? " frame" : " frames");
}

TPageSettings FramePageSettings(const TExportSettings& settings, const TCellFrame& frame)
{
    TPageSettings page = settings;
    page.x0 = frame.X0;
    page.y0 = frame.Y0;
    page.n = frame.N;
    page.k = frame.K;
    return page;
}

TCellFrame ExportFrame(const TExportSettings& settings, int32_t width, int32_t height)
{
    return settings.whole ? WholePictureFrame(width, height, settings.n, PageLimits::MaxPixelsPerCell)
                          : FrameOfSettings(settings);
}

std::optional<std::string> FrameOutsideWarning(const TCellFrame& frame, int32_t width, int32_t height)
{
    const int64_t side = int64_t(frame.N) * frame.K;
    if (int64_t(frame.X0) < width && int64_t(frame.X0) + side > 0 && int64_t(frame.Y0) < height &&
        int64_t(frame.Y0) + side > 0)
        return std::nullopt;
    const std::string cell =
        frame.K == 1 ? "1 pixel" : std::to_string(frame.K) + " × " + std::to_string(frame.K) + " pixels";
    return "the frame " + std::to_string(frame.X0) + "," + std::to_string(frame.Y0) + " of " +
           std::to_string(frame.N) + " × " + std::to_string(frame.N) + " cells of " + cell +
           " lies outside the " + std::to_string(width) + " × " + std::to_string(height) +
           " picture; every cell is black";
}

std::optional<std::string> LimitReportLine(const TExportSettings& settings, const TTextArtPage& page,
                                           const TLimitReport& report)
{
    if (!settings.verbose || settings.maxBytes <= 0)
        return std::nullopt;
    return LimitedByteCountText(PageByteCount(page), report.difference);
}

std::string JoinedMessages(const std::vector<std::string>& texts)
{
    std::string line;
    for (const std::string& text : texts)
        line += (line.empty() ? "" : " / ") + text;
    return line;
}

namespace {

// One line of standard error at a time; the progress line, when it is
// shown, is cleared first and drawn again by the next update.
class TConsole {
public:
    explicit TConsole(bool showProgress) : showProgress_(showProgress) {}

    void Failure(const QString& picture, const std::string& message)
    {
        const std::lock_guard lock(mutex_);
        ClearProgress();
        std::fprintf(stderr, "%s: %s\n", picture.toStdString().c_str(), message.c_str());
        std::fflush(stderr);
    }

    void Progress(size_t done, size_t total, const QString& current)
    {
        if (!showProgress_)
            return;
        const std::lock_guard lock(mutex_);
        std::fprintf(stderr, "\r\033[K%zu/%zu %s", done, total, current.toStdString().c_str());
        std::fflush(stderr);
        shown_ = true;
    }

    void Finish()
    {
        const std::lock_guard lock(mutex_);
        ClearProgress();
    }

private:
    void ClearProgress()
    {
        if (shown_)
            std::fputs("\r\033[K", stderr);
        shown_ = false;
    }

    const bool showProgress_;
    bool shown_ = false;
    std::mutex mutex_;
};

}  // namespace

std::variant<std::vector<TPageJob>, std::string> PlanPages(const QStringList& pictures, const QString& output,
                                                           TOutputFormat format)
{
    const bool intoFolder =
        !output.isEmpty() && (pictures.size() > 1 || output.endsWith(QLatin1Char('/')) || IsFolder(output));
    if (intoFolder && Exists(output) && !IsFolder(output))
        return "--output: not a folder, but several pictures are named: '" + output.toStdString() + "'";

    std::vector<TPageJob> jobs;
    std::map<std::string, QString> pageOwners;  // the page's FileKey -> its picture
    for (const QString& picture : pictures) {
        const QString page = output.isEmpty() ? BesidePicture(picture, format)
                             : intoFolder     ? InFolder(output, picture, format)
                                              : output;
        const std::string key = FileKey(page);
        if (const auto owner = pageOwners.find(key); owner != pageOwners.end())
            return "'" + owner->second.toStdString() + "' and '" + picture.toStdString() +
                   "' would both write '" + page.toStdString() + "'";
        if (FileKey(picture) == key)
            return "the page would replace its own picture: '" + picture.toStdString() + "'";
        pageOwners.emplace(key, picture);
        jobs.push_back({picture, page});
    }
    return jobs;
}

std::optional<std::string> ConvertPicture(const TPageJob& job, const TExportSettings& settings,
                                          std::vector<std::string>* warnings, TConvertWay way)
{
    if (const auto animated = ConvertAnimation(job, settings, warnings))
        return *animated;
    // A JPEG's cells come from its rows as they are decoded, when that
    // gives today's page; the picture is held whole only otherwise. The
    // file's bytes say whether it is a JPEG, not its name. A page that
    // chooses its glyphs by the blocks' shapes takes the blocks too.
    if (way.streamRows && PictureKindOfFile(FileNameBytes(job.picture)) == "jpg") {
        int32_t width = 0;
        int32_t height = 0;
        const auto frameFor = [&settings, &width, &height](int32_t w, int32_t h) {
            width = w;
            height = h;
            return ExportFrame(settings, w, h);
        };
        try {
            std::string answer;
            const std::optional<TBlockGrid> blocks =
                ChoosesShapes(settings) ? std::optional(PageBlockGrid(settings)) : std::nullopt;
            if (const auto cells = StreamCells(FileNameBytes(job.picture), WindowOutputSettings(), frameFor,
                                               way.split, &answer, blocks)) {
                const auto outside = FrameOutsideWarning(cells->frame, width, height);
                if (outside && settings.strict)
                    return *outside;
                const TCellFrame& frame = cells->frame;
                const TReadBlock blocks =
                    cells->sums ? TReadBlock([&cells, &frame](int32_t x, int32_t y, float* block) {
                        cells->Block(x - frame.X0, y - frame.Y0, block);
                    })
                                : TReadBlock();
                const auto report = WritePageOutput(
                    FileNameBytes(job.page), settings, FramePageSettings(settings, frame),
                    [&cells, &frame](int32_t x, int32_t y) {
                        return cells->Cell(x - frame.X0, y - frame.Y0);
                    },
                    blocks);
                if (warnings) {
                    warnings->clear();
                    if (outside)
                        warnings->push_back(*outside);
                    if (report)
                        warnings->push_back(*report);
                }
                return std::nullopt;
            }
            // A refusal the whole picture's way would give in the same words:
            // the file is not decoded a second time only to say it.
            if (!answer.empty())
                return answer;
        } catch (...) {
            return ReportText(MessageOf(std::current_exception()));
        }
    }
    return way.whole(job, settings, warnings);
}

int RunExportBatch(const TExportSettings& settings)
{
    const auto plan = PlanPages(settings.pictures, settings.output, settings.format);
    if (const auto* error = std::get_if<std::string>(&plan)) {
        std::fprintf(stderr, "korina export: %s\n%s\n", error->c_str(), UsageHint);
        return 2;
    }
    const std::vector<TPageJob>& jobs = std::get<std::vector<TPageJob>>(plan);
    // A frame past a picture's count is a usage error, found before any
    // page is written.
    for (const TPageJob& job : jobs)
        if (const auto error = FrameCountError(settings, job.picture)) {
            std::fprintf(stderr, "korina export: %s\n%s\n", error->c_str(), UsageHint);
            return 2;
        }
    if (!settings.output.isEmpty() && jobs.size() > 0)
        MakeFolders(FolderOfPath(FileNameBytes(jobs[0].page)));  // a missing output folder is made

    TConsole console(!settings.quiet && ::isatty(STDERR_FILENO));
    // What the libraries print by themselves is kept per picture: a
    // failure is one line, the library's text follows it with --verbose.
    const TLibraryMessages libraryMessages(settings.verbose);
    std::atomic<size_t> next{0};
    std::atomic<int> inFlight{0};
    std::atomic<bool> anyFailed{false};
    std::mutex mutex;
    std::condition_variable changed;
    size_t done = 0;
    QString current;

    const auto work = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            {
                const std::lock_guard lock(mutex);
                current = jobs[i].picture;
            }
            // A job is spare when fewer pictures are at work or waiting than
            // there are jobs: the picture may then take two threads, if a
            // core is idle too.
            const size_t waiting = jobs.size() - std::min(jobs.size(), next.load());
            const bool spare = size_t(++inFlight) + waiting < size_t(settings.jobs);
            std::vector<std::string> warnings;
            std::vector<std::string> libraryLines;
            std::optional<std::string> failure;
            {
                const TLibraryMessages::TCollect collect(libraryLines);
                failure = ConvertPicture(jobs[i], settings, &warnings,
                                         {spare ? TRowSplit::WhenACoreIsIdle : TRowSplit::None});
            }
            --inFlight;
            if (failure) {
                anyFailed = true;
                console.Failure(jobs[i].picture, *failure);
            } else if (!warnings.empty()) {
                console.Failure(jobs[i].picture, JoinedMessages(warnings));
            }
            if (settings.verbose)
                for (const std::string& line : libraryLines)
                    console.Failure(jobs[i].picture, line);
            const std::lock_guard lock(mutex);
            ++done;
            changed.notify_one();
        }
    };
    const size_t threads = std::min(jobs.size(), size_t(std::max(1, settings.jobs)));
    std::vector<std::thread> workers;
    for (size_t t = 0; t < threads; ++t)
        workers.emplace_back(work);

    // Progress appears once the batch has run for a second, and follows it
    // a few times a second.
    const auto start = std::chrono::steady_clock::now();
    {
        std::unique_lock lock(mutex);
        while (done < jobs.size()) {
            changed.wait_for(lock, std::chrono::milliseconds(200));
            if (done < jobs.size() && std::chrono::steady_clock::now() - start >= std::chrono::seconds(1)) {
                const size_t doneNow = done;
                const QString currentNow = current;
                lock.unlock();
                console.Progress(doneNow, jobs.size(), currentNow);
                lock.lock();
            }
        }
    }
    for (std::thread& worker : workers)
        worker.join();
    console.Finish();
    return anyFailed ? 1 : 0;
}
