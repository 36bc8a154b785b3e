// SPDX-License-Identifier: BSD-3-Clause
// The per-recording loop of an export: resolve the range, look at the frames
// the display range needs, then decode each frame once, crop it, map it to
// grey with its overlay when the sink wants that, and hand it on.
#include "export/Export.h"

#include "convert/Conversion.h"
#include "convert/FrameDecoder.h"
#include "convert/Manifest.h"
#include "export/ExportPlan.h"
#include "export/GreyMap.h"
#include "export/OmeTiffSink.h"
#include "export/Overlay.h"
#include "export/PngSink.h"
#include "export/VideoSink.h"
#include "framework/SplitPath.h"
#include "recording/CVornDoc.h"
#include "recording/TimeBase.h"
#include "recording/VornReader.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// PlanRecording fills one Plan per recording. It holds the resolved format and target, the
// inclusive index range with its step, the number of frames to write, the full frame width used
// for cropping, the crop, and the time axis.
struct Plan {
    std::string file;
    ExportFormat format = ExportFormat::Mkv;
    ExportTarget target;
    int first = 0;
    int last = 0;
    int step = 1;
    // count equals (last - first) / step + 1. For example, first 0, last 9 and step 4 give 3
    // frames: 0, 4 and 8.
    int64_t count = 0;
    int frameWidth = 0;
    CropRect crop;
    TimeBase time;
};

// A null cancel pointer means the export is never treated as cancelled.
bool Cancelled(const ExportHooks& hooks) {
    return hooks.cancel != nullptr && hooks.cancel->load();
}

// A positive value is used as asked. Otherwise there is one worker per reported core, and at least
// 1.
int JobCount(int asked) {
    if (asked > 0) {
        return asked;
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(cores > 0 ? cores : 1);
}

// The crop's samples, top row first: the frame itself when nothing is cut.
const uint16_t* Cropped(const uint16_t* samples, const Plan& plan, std::vector<uint16_t>& buffer) {
    const CropRect& c = plan.crop;
    // A crop that spans full rows is contiguous in the frame, so a pointer to row c.y is returned
    // without copying. With width 512 and crop 0,10,512,100, that pointer starts 5120 samples in.
    if (c.x == 0 && c.width == plan.frameWidth) {
        return samples + static_cast<std::size_t>(c.y) * static_cast<std::size_t>(c.width);
    }
    // Otherwise each row is copied into `buffer`, which is reused across frames. The returned
    // pointer is valid only until the buffer is resized again.
    buffer.resize(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
    for (int y = 0; y < c.height; ++y) {
        const uint16_t* row =
            samples + static_cast<std::size_t>(c.y + y) * static_cast<std::size_t>(plan.frameWidth) +
            static_cast<std::size_t>(c.x);
        std::copy_n(row, c.width, buffer.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width));
    }
    return buffer.data();
}

// Decodes the exported frames in order and hands each, cropped, to `use`
// (the first only when `firstOnly`). False with `failure` set when a frame
// could not be read; true also when cancelled.
template <typename Use>
bool ForEachFrame(CVornDoc& doc, const Plan& plan, bool firstOnly, const ExportHooks& hooks,
                  std::string& failure, Use&& use) {
    FrameDecoder decoder(doc, 16, false);
    // The end index is exclusive, so plan.first + 1 decodes the first frame alone.
    const int end = firstOnly ? plan.first + 1 : plan.last + 1;
    // The callback passed to Start returns false once the cancel flag is set.
    decoder.Start(plan.first, end, plan.step, [&](int) { return !Cancelled(hooks); });
    std::vector<uint16_t> buffer;
    while (const DecodedFrame* frame = decoder.Next()) {
        if (!frame->failure.empty()) {
            // Named as convert names a failed frame: its index and its file.
            const std::string output = plan.format == ExportFormat::Png
                                           ? PngFileName(plan.target, frame->index)
                                           : plan.target.path;
            failure = plan.file + ": frame " + std::to_string(frame->index) + " (" + output +
                      "): " + frame->failure;
            return false;
        }
        // Release follows `use`, so `use` must be finished with the samples before it returns.
        const bool more = use(frame->index, Cropped(frame->samples, plan, buffer));
        decoder.Release();
        // When `use` stops the loop, this function still returns true. Callers that stop on their
        // own errors keep track of them themselves, as WriteFrames does with `written`.
        if (!more) {
            break;
        }
    }
    return true;
}

std::unique_ptr<FrameSink> MakeSink(const ExportRequest& request, const Plan& plan,
                                    const SinkSetup& setup, std::string& error) {
    // PNG and OME-TIFF have their own sinks. The three video formats break out of the switch and
    // go to MakeVideoSink.
    switch (plan.format) {
    case ExportFormat::Png:
        return MakePngSink(setup, plan.target.directory, plan.target.baseName, request.bits);
    case ExportFormat::OmeTiff: {
        OmeDescription description;
        description.name = OutputBaseName(plan.file);
        // firstNumber is the recorded number of the first exported frame, and step is the spacing
        // between the pages.
        description.firstNumber = plan.time.NumberOf(plan.first);
        description.step = plan.step;
        if (request.scale) {
            description.unit = request.scale->unit;
            // For example, 100 units over 250 pixels gives 0.4 units per pixel.
            description.unitsPerPixel = request.scale->length / request.scale->pixels;
        }
        return MakeOmeTiffSink(setup, description, error);
    }
    case ExportFormat::Mp4:
    case ExportFormat::Mkv:
    case ExportFormat::Avi:
        break;
    }
    return MakeVideoSink(setup, error);
}

SinkSetup SetupOf(const ExportRequest& request, const Plan& plan) {
    SinkSetup setup;
    setup.format = plan.format;
    setup.path = plan.target.path;
    setup.width = plan.crop.width;
    setup.height = plan.crop.height;
    // frames is the planned count, which the sink receives before any frame is written.
    setup.frames = plan.count;
    std::string unused; // checked with the request
    ResolveFps(request.fps, request.rate, setup.fps, unused);
    setup.quality = request.quality;
    setup.jobs = JobCount(request.jobs);
    setup.rate = request.rate;
    if (request.scale) {
        setup.metresPerPixel = MetresPerPixel(*request.scale);
    }
    setup.bigtiff = request.bigtiff;
    return setup;
}

// The plan for one recording, or false with the report's status and message set.
bool PlanRecording(const ExportRequest& request, CVornDoc& doc, Plan& plan, ExportReport& report) {
    // A refusal sets Status::Refused together with its message. The crop defaults to the whole
    // frame.
    plan.format = ResolvedFormat(request);
    plan.target = ResolveExportTarget(request, plan.file);
    plan.time = TimeBase(doc.m_pReader->firstFrameNo, doc.m_nFrameCount, request.rate);
    plan.step = request.step;
    const FrameRangeRequest range{request.first, request.last, request.firstFrame,
                                  request.lastFrame};
    if (!ResolveFrameRange(range, plan.time, plan.file, plan.first, plan.last, report.message)) {
        report.status = ExportReport::Status::Refused;
        return false;
    }
    // Integer division drops a partial step. First 2, last 10 and step 3 give 3 frames: 2, 5 and
    // 8.
    plan.count = (plan.last - plan.first) / plan.step + 1;
    plan.frameWidth = doc.m_nWidth;
    // The crop is checked against this recording's size, so one recording of a batch can refuse it
    // while the others accept it.
    plan.crop = request.crop.value_or(CropRect{0, 0, doc.m_nWidth, doc.m_nHeight});
    if (const std::string problem = CropProblem(plan.crop, doc.m_nWidth, doc.m_nHeight);
        !problem.empty()) {
        report.status = ExportReport::Status::Refused;
        report.message = plan.file + ": " + problem;
        return false;
    }
    return true;
}

// Writes NAME.manifest.json for the files the sink put in place.
bool WriteExportManifest(const ExportRequest& request, const Plan& plan,
                         const std::vector<std::string>& files, RecordingHasher& hasher,
                         std::string& reason) {
    // PNG files are listed in frame order, so file n holds frame first + n * step. Any other
    // format's files are listed at the first index with pages set to count.
    std::vector<ManifestFile> listed;
    int64_t order = 0;
    for (const std::string& path : files) {
        ManifestFile entry;
        const int index = plan.format == ExportFormat::Png
                              ? plan.first + static_cast<int>(order) * plan.step
                              : plan.first;
        entry.frame = index;
        entry.recorded = plan.time.NumberOf(index);
        entry.pages = plan.format == ExportFormat::Png ? 0 : static_cast<int>(plan.count);
        entry.path = path;
        // Every file is hashed before the manifest is written. A file that cannot be read fails
        // the manifest.
        if (!Sha256OfFile(path, entry.sha256, entry.size, reason)) {
            reason = "cannot read " + path + ": " + reason;
            return false;
        }
        listed.push_back(std::move(entry));
        ++order;
    }
    ManifestRun run;
    run.recording = plan.file;
    run.request.recording = plan.file;
    run.request.bits = request.bits;
    run.request.first = plan.first;
    run.request.last = plan.last;
    run.request.jobs = JobCount(request.jobs);
    run.bigtiff = request.bigtiff;
    run.output = request.output;
    run.rate = request.rate;
    run.format = ExportFormatName(plan.format);
    run.step = plan.step;
    // The crop is recorded only when one was given, not as the full-frame default.
    run.crop = request.crop ? CropText(*request.crop) : std::string();
    const std::string path = ExportManifestPath(plan.target);
    if (!WriteManifest(path, run, hasher, listed, reason)) {
        reason = "cannot write " + path + ": " + reason;
        return false;
    }
    return true;
}

// The grey table for the run: the range as asked, over the frames it needs.
bool ChooseLut(const ExportRequest& request, CVornDoc& doc, const Plan& plan,
               const ExportHooks& hooks, DisplayLut& lut, std::string& failure) {
    RangeProbe probe;
    // Depending on the display range, the probe sees every frame, only the first, or none. With
    // none, the table comes from an empty probe.
    const bool all = RangeNeedsAllFrames(request.range);
    if (all || RangeNeedsFirstFrame(request.range)) {
        const std::size_t count =
            static_cast<std::size_t>(plan.crop.width) * static_cast<std::size_t>(plan.crop.height);
        // Passing !all decodes only the first frame when the range does not need them all.
        if (!ForEachFrame(doc, plan, !all, hooks, failure, [&](int, const uint16_t* samples) {
                probe.Add(samples, count);
                return true;
            })) {
            return false;
        }
    }
    // A cancellation during probing still returns true from ForEachFrame. RunPlan tests Cancelled
    // afterwards.
    lut = probe.Lut(request.range);
    return true;
}

// Hands every frame of the plan to `sink`; false with `failure` set.
bool WriteFrames(const ExportRequest& request, CVornDoc& doc, const Plan& plan, FrameSink& sink,
                 const DisplayLut& lut, const ExportHooks& hooks, int64_t& done,
                 std::string& failure) {
    // Sinks that keep samples unchanged receive only frame.samples. Grey sinks also receive the
    // 8-bit frame with its overlay burnt in.
    const bool grey = sink.WantsGrey();
    const std::size_t count =
        static_cast<std::size_t>(plan.crop.width) * static_cast<std::size_t>(plan.crop.height);
    // A single grey buffer is reused for every frame, and it is empty when the sink takes samples.
    std::vector<uint8_t> greyFrame(grey ? count : 0);
    auto tick = Clock::now();
    bool written = true;
    const bool decoded = ForEachFrame(doc, plan, false, hooks, failure, [&](int index, const uint16_t* samples) {
        ExportFrame frame;
        frame.index = index;
        frame.number = plan.time.NumberOf(index);
        frame.seconds = plan.time.TimeOf(index);
        frame.samples = samples;
        if (grey) {
            MapToGrey(samples, count, lut, greyFrame.data());
            // The row stride equals the crop width, because the cropped samples are packed row
            // after row.
            BurnOverlay(greyFrame.data(), plan.crop.width, plan.crop.height, plan.crop.width,
                        request.overlay, {frame.index, frame.number, frame.seconds}, request.scale);
            frame.grey = greyFrame.data();
        }
        // A sink error stops decoding by returning false. `written` records it, because
        // ForEachFrame still returns true after such a stop.
        if (!sink.Write(frame)) {
            failure = plan.file + ": " + sink.Error();
            written = false;
            return false;
        }
        ++done;
        // Progress is sent at most once per 100 ms. RunPlan sends the final count afterwards.
        if (hooks.progress && Clock::now() - tick >= std::chrono::milliseconds(100)) {
            tick = Clock::now();
            hooks.progress(done, plan.count);
        }
        return true;
    });
    return decoded && written;
}

// A file whose size cannot be read adds 0 to the total.
int64_t SizeOf(const std::vector<std::string>& files) {
    int64_t bytes = 0;
    for (const std::string& file : files) {
        std::error_code ec;
        const auto size = fs::file_size(file, ec);
        bytes += ec ? 0 : static_cast<int64_t>(size);
    }
    return bytes;
}

// Runs the plan through its sink and puts the outputs in place.
void RunPlan(const ExportRequest& request, CVornDoc& doc, const Plan& plan,
             const ExportHooks& hooks, ExportReport& report) {
    std::optional<RecordingHasher> hasher;
    if (request.manifest) {
        std::error_code ec;
        // The hasher is given the cancel flag, so an interrupt can stop it too.
        fs::remove(ExportManifestPath(plan.target), ec); // it stands for a finished run only
        hasher.emplace(plan.file, hooks.cancel);
    }
    // The standard table stays in use when ChooseLut fails.
    DisplayLut lut = StandardLut();
    std::string error;
    std::unique_ptr<FrameSink> sink;
    // A sink is created only when the table was chosen and the run was not cancelled.
    if (ChooseLut(request, doc, plan, hooks, lut, error) && !Cancelled(hooks)) {
        const SinkSetup setup = SetupOf(request, plan);
        sink = MakeSink(request, plan, setup, error);
        if (sink == nullptr) {
            error = plan.file + ": " + error;
        } else if (const std::string note = VideoPaddingNote(setup); !note.empty() && hooks.warning) {
            hooks.warning(plan.file, note);
        }
    }
    // Finish is called only when every frame was written and the run was not cancelled.
    if (sink != nullptr && WriteFrames(request, doc, plan, *sink, lut, hooks, report.frames, error) &&
        !Cancelled(hooks) && !sink->Finish()) {
        error = plan.file + ": " + sink->Error();
    }
    // Cancellation takes precedence: the sink is abandoned, or otherwise abandoned after failure
    // when an error was set. A sink that finished cleanly is left as Finish left it.
    if (sink != nullptr && Cancelled(hooks)) {
        sink->Abandon();
    } else if (sink != nullptr && !error.empty()) {
        sink->AbandonAfterFailure();
    }
    if (sink != nullptr) {
        // report.files lists what the sink reports after Finish or an abandon, and the byte total
        // is then measured on disk.
        report.files = sink->Files();
    }
    report.bytes = SizeOf(report.files);
    // An error takes precedence over a cancellation, and a cancellation over a manifest failure.
    // When none applies, the status stays at its default.
    if (!error.empty()) {
        report.status = ExportReport::Status::Failed;
        report.message = error;
    } else if (Cancelled(hooks)) {
        report.status = ExportReport::Status::Cancelled;
    } else if (hasher && !WriteExportManifest(request, plan, report.files, *hasher, error)) {
        report.status = ExportReport::Status::Failed;
        report.message = plan.file + ": " + error;
    }
    // The final call reports the frames actually written, which may be fewer than count.
    if (hooks.progress) {
        hooks.progress(report.frames, plan.count);
    }
}

// Opens the recording, warns about its correction, plans the export and runs it. A bad_alloc
// anywhere inside becomes a failure of this recording, and the measured time includes opening.
ExportReport ExportOneRecording(const ExportRequest& request, const std::string& file,
                                const ExportHooks& hooks) {
    ExportReport report;
    report.recording = file;
    const auto start = Clock::now();
    try {
        CVornDoc doc;
        if (doc.OnOpenDocument(file.c_str()) == 0) {
            report.status = ExportReport::Status::Failed;
            report.message = "cannot open " + file + ": " + doc.GetOpenError();
            return report;
        }
        if (const std::string note = CorrectionWarning(*doc.m_pReader); !note.empty() && hooks.warning) {
            hooks.warning(file, note);
        }
        Plan plan;
        plan.file = file;
        if (!PlanRecording(request, doc, plan, report)) {
            return report;
        }
        if (hooks.started) {
            hooks.started(file);
        }
        RunPlan(request, doc, plan, hooks, report);
    } catch (const std::bad_alloc&) {
        report.status = ExportReport::Status::Failed;
        report.message = file + ": out of memory";
    }
    report.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return report;
}

// With several recordings a range or crop that one of them refuses is still
// a usage error before anything is written: every recording that opens is
// planned first. Empty when none refuses.
std::optional<ExportReport> BatchRefusal(const ExportRequest& request) {
    // A single recording is refused by ExportOneRecording itself, so the pre-pass runs only for
    // two or more recordings.
    if (request.recordings.size() < 2) {
        return std::nullopt;
    }
    for (const std::string& file : request.recordings) {
        CVornDoc doc;
        if (doc.OnOpenDocument(file.c_str()) == 0) {
            continue; // its failure is reported when its turn comes
        }
        ExportReport report;
        report.recording = file;
        Plan plan;
        plan.file = file;
        // PlanRecording is reused here, so the refusal message matches the one a run of that
        // recording alone would give.
        if (!PlanRecording(request, doc, plan, report)) {
            return report;
        }
    }
    return std::nullopt;
}

} // namespace

// Follows the same order as RunConversion: check the request, warn about the overlay, run the
// batch pre-pass, then export each recording until a refusal or cancellation. Failures are
// collected and the loop goes on.
ExportSummary RunExport(const ExportRequest& request, const ExportHooks& hooks) {
    ExportSummary summary;
    summary.usageError = CheckExport(request);
    if (!summary.usageError.empty()) {
        return summary;
    }
    const ExportFormat format = ResolvedFormat(request);
    const ExportOverlay& overlay = request.overlay;
    // The overlay is burnt only into 8-bit output. When overlay options would be ignored, a
    // warning names the format, and adds "with 16 bits" for PNG.
    if ((overlay.number || overlay.time || overlay.scale) && !EightBitOutput(request, format) &&
        hooks.warning) {
        hooks.warning(request.output, std::string("no overlay: ") + ExportFormatName(format) +
                                          (format == ExportFormat::Png ? " with 16 bits" : "") +
                                          " keeps the samples unchanged");
    }
    if (std::optional<ExportReport> refusal = BatchRefusal(request)) {
        if (hooks.finished) {
            hooks.finished(*refusal);
        }
        summary.recordings.push_back(std::move(*refusal));
        summary.refused = true;
        return summary;
    }
    for (const std::string& file : request.recordings) {
        ExportReport report = ExportOneRecording(request, file, hooks);
        // A failed recording adds nothing to the file, frame and byte totals, but its time is
        // still counted.
        if (report.status != ExportReport::Status::Failed) {
            summary.files += static_cast<int64_t>(report.files.size());
            summary.frames += report.frames;
            summary.bytes += report.bytes;
        }
        summary.seconds += report.seconds;
        if (hooks.finished) {
            hooks.finished(report);
        }
        const ExportReport::Status status = report.status;
        summary.recordings.push_back(std::move(report));
        if (status == ExportReport::Status::Refused) {
            summary.refused = true;
            break;
        }
        if (status == ExportReport::Status::Cancelled) {
            summary.cancelled = true;
            break;
        }
        if (status == ExportReport::Status::Failed) {
            summary.failed.push_back(file);
        }
    }
    return summary;
}

// MB/s is bytes / seconds / 1e6, or 0 when no time was measured. For example, 50,000,000 bytes in
// 2 s gives 25.0 MB/s.
std::string ExportSummaryLine(const ExportRequest& request, const ExportSummary& summary) {
    // snprintf truncates a line longer than the buffer.
    char text[160];
    const double megabytes =
        summary.seconds > 0 ? static_cast<double>(summary.bytes) / summary.seconds / 1e6 : 0.0;
    std::snprintf(text, sizeof text, "exported %lld frames: %lld %s, %lld bytes in %.2f s (%.1f MB/s)",
                  static_cast<long long>(summary.frames), static_cast<long long>(summary.files),
                  summary.files == 1 ? "file" : "files", static_cast<long long>(summary.bytes),
                  summary.seconds, megabytes);
    std::string line = text;
    // Failed recordings are named only for a batch, since a single recording's failure is already
    // reported on its own.
    if (!summary.failed.empty() && request.recordings.size() > 1) {
        line += "; failed:";
        for (std::size_t i = 0; i < summary.failed.size(); ++i) {
            line += (i == 0 ? " " : ", ") + summary.failed[i];
        }
    }
    return line;
}
