// SPDX-License-Identifier: BSD-3-Clause
#include "convert/Conversion.h"

#include "convert/OutputGuard.h"
#include "convert/OutputPath.h"
#include "convert/Stack.h"
#include "recording/CVornDoc.h"
#include "recording/RecordingInfo.h"
#include "recording/TimeBase.h"
#include "recording/VornReader.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <thread>

namespace {

// Copies the request fields that CheckBatch and ConvertRecording read. rangeGiven is true when
// either --first or --last was given as an index.
BatchOptions BatchOptionsOf(const ConversionRequest& request) {
    BatchOptions options;
    options.files = request.recordings;
    options.output = request.output;
    options.rangeGiven = request.first.has_value() || request.last.has_value();
    options.stack = request.stack;
    options.bigtiff = request.bigtiff;
    options.skipExisting = request.skipExisting;
    options.manifest = request.manifest;
    options.outputIsFolder = request.outputIsFolder;
    options.timestamps = request.timestamps;
    options.rate = request.rate;
    return options;
}

// A positive value is used as asked. Otherwise there is one worker per reported core, or 1 when
// hardware_concurrency reports 0.
int JobCount(int asked) {
    if (asked > 0) {
        return asked;
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(cores > 0 ? cores : 1);
}

// Why `path` cannot receive an output file, or empty: a folder, FIFO,
// socket or device there is never replaced.
std::string OutputRefused(const std::string& path) {
    std::error_code ec;
    // symlink_status looks at a link itself, so a symbolic link is accepted here whatever it
    // points to. A missing path, or an error while looking at it, is accepted too, and the later
    // write reports its own failure.
    const std::filesystem::file_status there = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::exists(there) || std::filesystem::is_regular_file(there) ||
        std::filesystem::is_symlink(there)) {
        return {};
    }
    // What is left at this point is a directory, FIFO, socket or device. Only a directory gets its
    // own message.
    return std::filesystem::is_directory(there) ? "a folder has that name" : "not a regular file";
}

// Why the stack cannot be written at its name, found before any frame is
// decoded (the manifest, written last, is refused when it is written).
std::string UnusableStack(const OutputPattern& output, const ConversionRequest& request) {
    // Only a stack has a single file name that is known before conversion. For frame files this
    // returns empty.
    return request.stack ? OutputRefused(StackFileName(output)) : std::string();
}

std::string FailureMessage(const std::string& file, const ConvertOutcome& outcome) {
    // An empty failedFile means the recording itself did not open. Otherwise the message reads
    // like "a.vrn: frame 12 (OUT): reason".
    if (outcome.failedFile.empty()) {
        return "cannot open " + file + ": " + outcome.reason;
    }
    return file + ": frame " + std::to_string(outcome.failedFrame) + " (" + outcome.failedFile +
           "): " + outcome.reason;
}

// Names the request that does not fit and the frames there are.
std::string RangeProblem(int first, int last, int frames) {
    // frames - 1 is computed before the empty check, but it only appears in messages that follow
    // that check.
    const std::string lastFrame = std::to_string(frames - 1);
    // The checks run in order and the first match is reported. For example, first 5 and last 400
    // with 300 frames gives "--last 400 is after the last frame, 299".
    if (frames <= 0) {
        return "the recording holds no frames";
    }
    if (first >= frames) {
        return "--first " + std::to_string(first) + " is after the last frame, " + lastFrame;
    }
    if (last >= frames) {
        return "--last " + std::to_string(last) + " is after the last frame, " + lastFrame;
    }
    if (first < 0) {
        return "--first " + std::to_string(first) + " is before the first frame, 0";
    }
    if (last < 0) {
        return "--last " + std::to_string(last) + " is before the first frame, 0";
    }
    // This line is reached when both bounds are inside the recording but out of order. For
    // example, 10 to 5 with 300 frames gives "frames 10 to 5 are not all in 0 to 299".
    return "frames " + std::to_string(first) + " to " + std::to_string(last) +
           " are not all in 0 to " + lastFrame;
}

} // namespace

// Text is returned only for notes that mean the correction was not applied. None, NoChunk and
// NotRequested return empty and produce no warning.
std::string CorrectionWarning(const VornReader& reader) {
    const CorrectionNote note = reader.correctionNote;
    if (note == CorrectionNote::None || note == CorrectionNote::NoChunk ||
        note == CorrectionNote::NotRequested) {
        return {};
    }
    // An unknown kind is reported with the recording's fpnpKind number. Every other note uses
    // CorrectionNoteText.
    const std::string why = note == CorrectionNote::UnknownKind
                                ? "unknown correction kind " + std::to_string(reader.fpnpKind)
                                : CorrectionNoteText(note);
    return "fixed-pattern correction not applied: " + why;
}

// The range of one recording: indices as given, numbers and times looked up
// in its own time axis. False with `message` set when a frame lies outside.
bool ResolveFrameRange(const FrameRangeRequest& request, const TimeBase& time,
                       const std::string& file, int& first, int& last, std::string& message) {
    // Index bounds default to frame 0 and to the last frame. A recorded number or a time given as
    // text then overrides the index.
    first = request.first.value_or(0);
    last = request.last.value_or(time.Count() - 1);
    const struct {
        const std::string& text;
        const char* option;
        int& index;
    } named[] = {{request.firstFrame, "--first", first}, {request.lastFrame, "--last", last}};
    for (const auto& [text, option, index] : named) {
        std::string error;
        int32_t found = 0;
        if (text.empty()) {
            continue;
        }
        // ParseFrame looks up a number or time on this recording's own axis. The same text can
        // therefore give different indices in different recordings of a batch.
        if (!time.ParseFrame(text, found, error)) {
            message = file + ": " + option + " " + text + ": " + error;
            return false;
        }
        index = found;
    }
    // When a bound came from a number or a time, the order is checked here with its own message.
    // CheckConversion can compare only plain indices.
    if (!request.firstFrame.empty() || !request.lastFrame.empty()) {
        if (first > last) {
            message = file + ": the first frame " + std::to_string(first) +
                      " lies after the last frame " + std::to_string(last);
            return false;
        }
    }
    // This final test catches indices given directly. For example, with 300 frames, --first -1 or
    // --last 300 goes to RangeProblem.
    if (first < 0 || last >= time.Count() || first > last) {
        message = file + ": " + RangeProblem(first, last, time.Count());
        return false;
    }
    return true;
}


// Runs the checks that need no recording: batch options, index order, step, crop shape, the stack
// and skip-existing combination, and outputs that would overwrite inputs. Both the command line
// and RunConversion call it.
std::string CheckConversion(const ConversionRequest& request) {
    if (std::string problem = CheckBatch(BatchOptionsOf(request)); !problem.empty()) {
        return problem;
    }
    if (request.first && request.last && *request.first > *request.last) {
        return "--first " + std::to_string(*request.first) + " lies after --last " +
               std::to_string(*request.last);
    }
    if (request.step < 1) {
        return "--step must be a whole number of at least 1";
    }
    if (request.crop && (request.crop->width < 1 || request.crop->height < 1 ||
                         request.crop->x < 0 || request.crop->y < 0)) {
        return "--crop takes X,Y,W,H with X and Y at least 0 and W and H at least 1";
    }
    // With --stack, --skip-existing is refused if a step other than 1 or a crop is also given.
    if (request.stack && request.skipExisting && (request.step != 1 || request.crop)) {
        return "--skip-existing with --stack does not combine with --step or --crop";
    }
    return CheckOutputsSpareInputs(
        {request.recordings, request.output, request.stack, request.manifest});
}

namespace {

// The usage error `file` makes of the request's range or crop, or empty; the
// resolved range goes to `first` and `last`.
std::string RangeOrCropRefusal(const ConversionRequest& request, const std::string& file,
                               int frames, int32_t firstNumber, int width, int height, int& first,
                               int& last) {
    // The range and crop are resolved against this recording's frame count, first number and size,
    // so each recording of a batch can end up with different indices.
    const FrameRangeRequest range{request.first, request.last, request.firstFrame,
                                  request.lastFrame};
    std::string message;
    // The TimeBase is built from the recording's first recorded number, its frame count and the
    // optional rate, which is what ParseFrame reads.
    if (!ResolveFrameRange(range, TimeBase(firstNumber, frames, request.rate), file, first, last,
                           message)) {
        return message;
    }
    if (request.crop) {
        // CropProblem tests the rectangle against this frame size. Its shape was already checked
        // by CheckConversion.
        if (const std::string problem = CropProblem(*request.crop, width, height);
            !problem.empty()) {
            return file + ": " + problem;
        }
    }
    return {};
}

// With several recordings a range or crop that one of them refuses is still
// a usage error before anything is written: every recording that opens is
// checked first. Empty when none refuses.
std::optional<RecordingReport> BatchRefusal(const ConversionRequest& request) {
    // A single recording is refused by ConvertOneRecording itself, so this pre-pass runs only for
    // two or more recordings.
    if (request.recordings.size() < 2) {
        return std::nullopt;
    }
    for (const std::string& file : request.recordings) {
        VornReader reader;
        // An Open result of 0 is treated as a recording that did not open, and that recording is
        // skipped here.
        if (reader.Open(file.c_str(), 0) == 0) {
            continue; // its failure is reported when its turn comes
        }
        const auto [width, height] = reader.GetFrameSize();
        RecordingReport report;
        report.recording = file;
        report.message = RangeOrCropRefusal(request, file, reader.GetFrameCount(),
                                            reader.firstFrameNo, width, height, report.first,
                                            report.last);
        // The first recording that refuses ends the pre-pass and is returned; the recordings after
        // it are not checked.
        if (!report.message.empty()) {
            report.status = RecordingStatus::Refused;
            return report;
        }
    }
    return std::nullopt;
}

} // namespace

// Opens the recording, resolves its range and crop, checks the stack name, then times
// ConvertRecording. Failures and refusals found before conversion return without calling
// hooks.started.
RecordingReport ConvertOneRecording(const ConversionRequest& request, const std::string& file,
                                    const ConversionHooks& hooks) {
    RecordingReport report;
    report.recording = file;
    int frames = 0;
    int32_t firstNumber = 0;
    int width = 0;
    int height = 0;
    {
        CVornDoc probe;
        if (probe.OnOpenDocument(file.c_str()) == 0) {
            report.status = RecordingStatus::Failed;
            report.outcome.status = ConvertStatus::Failed;
            // No frame was reached, so the failure is placed at the requested first index, or 0
            // when none was given.
            report.outcome.failedFrame = request.first.value_or(0);
            report.outcome.reason = probe.GetOpenError();
            report.message = FailureMessage(file, report.outcome);
            return report;
        }
        frames = probe.m_nFrameCount;
        width = probe.m_nWidth;
        height = probe.m_nHeight;
        firstNumber = probe.m_pReader->firstFrameNo;
        if (const std::string note = CorrectionWarning(*probe.m_pReader);
            !note.empty() && hooks.warning) {
            hooks.warning(file, note);
        }
    }
    ConvertRequest run;
    run.recording = file;
    run.bits = request.bits;
    // run.first and run.last receive the resolved range, and the report keeps it even when the
    // recording is refused.
    report.message = RangeOrCropRefusal(request, file, frames, firstNumber, width, height,
                                        run.first, run.last);
    report.first = run.first;
    report.last = run.last;
    if (!report.message.empty()) {
        report.status = RecordingStatus::Refused;
        return report;
    }
    run.step = request.step;
    run.crop = request.crop;
    // The output pattern is derived from this recording's file name and --output.
    run.output = ResolveOutputPattern(file, request.output);
    // Only a stack name is tested before decoding. A bad name makes this recording Failed rather
    // than a usage error, with the first frame index as failedFrame.
    if (const std::string why = UnusableStack(run.output, request); !why.empty()) {
        const std::string target = StackFileName(run.output);
        report.status = RecordingStatus::Failed;
        report.outcome.status = ConvertStatus::Failed;
        report.outcome.failedFrame = run.first;
        report.outcome.failedFile = target;
        report.outcome.reason = why;
        report.message = file + ": cannot write " + target + ": " + why;
        return report;
    }
    run.jobs = JobCount(request.jobs);
    run.cancel = hooks.cancel;

    if (hooks.started) {
        hooks.started(file);
    }
    const auto start = std::chrono::steady_clock::now();
    // The measured time covers ConvertRecording only, not the probe or the checks.
    const RecordingResult result = ConvertRecording(run, BatchOptionsOf(request), hooks.progress);
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    report.outcome = result.outcome;
    report.skipped = result.skipped;
    report.noManifest = result.manifestInterrupted;
    // A frame failure takes precedence, then a manifest error (the files are kept and manifestOnly
    // is set), then cancellation. Otherwise the status stays as RecordingReport initialises it.
    if (result.outcome.status == ConvertStatus::Failed) {
        report.status = RecordingStatus::Failed;
        report.message = FailureMessage(file, result.outcome);
    } else if (!result.manifestError.empty()) {
        report.status = RecordingStatus::Failed;
        report.message = result.manifestError;
        report.manifestOnly = true;
    } else if (result.outcome.status == ConvertStatus::Cancelled) {
        report.status = RecordingStatus::Cancelled;
    }
    return report;
}

// Validates the request, warns about the output extension and runs the batch pre-pass. Each
// recording is then converted in order, with `finished` called for every report. A refusal or
// cancellation stops the loop, while failures are collected and the loop goes on.
ConversionSummary RunConversion(const ConversionRequest& request, const ConversionHooks& hooks) {
    ConversionSummary summary;
    summary.usageError = CheckConversion(request);
    if (!summary.usageError.empty()) {
        return summary;
    }
    if (const std::string note = OutputExtensionWarning(request.output, request.stack);
        !note.empty() && hooks.warning) {
        hooks.warning(request.output, note);
    }
    // A refusal from the pre-pass goes through `finished` and stops the run before any recording
    // is converted.
    if (std::optional<RecordingReport> refusal = BatchRefusal(request)) {
        if (hooks.finished) {
            hooks.finished(*refusal);
        }
        summary.recordings.push_back(std::move(*refusal));
        summary.refused = true;
        return summary;
    }
    for (const std::string& file : request.recordings) {
        RecordingReport report = ConvertOneRecording(request, file, hooks);
        // A recording that failed at a frame adds nothing to the totals; one
        // whose manifest failed keeps its files and counts them.
        if (report.outcome.status != ConvertStatus::Failed) {
            summary.files += report.outcome.files;
            summary.bytes += report.outcome.bytes;
            summary.skipped += report.skipped;
            summary.rewritten += report.outcome.rewritten;
        }
        // Time is summed for every recording, failed ones included, so the summary's throughput
        // covers them.
        summary.seconds += report.seconds;
        if (hooks.finished) {
            hooks.finished(report);
        }
        const RecordingStatus status = report.status;
        summary.recordings.push_back(std::move(report));
        // The report is stored before the loop stops, so the refusing or cancelled recording is
        // the last entry in summary.recordings.
        if (status == RecordingStatus::Refused) {
            summary.refused = true;
            break;
        }
        if (status == RecordingStatus::Cancelled) {
            summary.cancelled = true;
            break;
        }
        if (status == RecordingStatus::Failed) {
            summary.failed.push_back(file);
        }
    }
    return summary;
}
