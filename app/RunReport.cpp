// SPDX-License-Identifier: BSD-3-Clause
#include "app/RunReport.h"

#include "recording/CVornDoc.h"
#include "recording/VornReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace {

// Translates in the "RunReport" context, which every QT_TRANSLATE_NOOP below marks its text for.
// The marker itself returns the English literal unchanged, so a text is looked up only when Tr
// runs.
QString Tr(const char* text) {
    return QCoreApplication::translate("RunReport", text);
}

// Maps each reader error to the source text translated for it; None has no text and gives nullptr.
// TranslatedReason matches the core's English through VornErrorText and uses this text only as the
// translation key.
const char* ReaderReason(VornError error) {
    switch (error) {
    case VornError::None:
        break;
    case VornError::CannotOpen:
        return QT_TRANSLATE_NOOP("RunReport", "cannot open file");
    case VornError::ShortHeader:
        return QT_TRANSLATE_NOOP("RunReport", "file too short for a VORN header");
    case VornError::BadMagic:
        return QT_TRANSLATE_NOOP("RunReport", "not a VORN recording");
    case VornError::BadChunkCount:
        return QT_TRANSLATE_NOOP("RunReport", "chunk count out of range");
    case VornError::BadChunkPosition:
        return QT_TRANSLATE_NOOP("RunReport", "chunk position out of range");
    case VornError::MissingGenp:
        return QT_TRANSLATE_NOOP("RunReport", "missing GENP chunk");
    case VornError::MissingPlay:
        return QT_TRANSLATE_NOOP("RunReport", "missing PLAY chunk");
    case VornError::MissingFszp:
        return QT_TRANSLATE_NOOP("RunReport", "missing FSZP chunk");
    case VornError::MissingFram:
        return QT_TRANSLATE_NOOP("RunReport", "missing FRAM chunk");
    case VornError::ShortGenp:
        return QT_TRANSLATE_NOOP("RunReport", "GENP chunk cut short");
    case VornError::ShortPlay:
        return QT_TRANSLATE_NOOP("RunReport", "PLAY chunk cut short");
    case VornError::ShortFszp:
        return QT_TRANSLATE_NOOP("RunReport", "FSZP chunk cut short");
    case VornError::BadFrameSize:
        return QT_TRANSLATE_NOOP("RunReport", "frame width or height not positive");
    case VornError::BadFrameCount:
        return QT_TRANSLATE_NOOP("RunReport", "frame count out of range");
    case VornError::StrideTooSmall:
        return QT_TRANSLATE_NOOP("RunReport", "frame stride smaller than a packed frame");
    case VornError::BadQuadrantGeometry:
        return QT_TRANSLATE_NOOP("RunReport", "frame size unusable in quadrant order");
    case VornError::OutOfMemory:
        return QT_TRANSLATE_NOOP("RunReport", "out of memory for the correction maps");
    case VornError::NotRegularFile:
        return QT_TRANSLATE_NOOP("RunReport", "not a regular file");
    }
    return nullptr;
}

// Returns nullptr for None, NoChunk and NotRequested, which OpenNotesLine leaves out. The other
// notes each name why a correction that is present was not applied.
const char* CorrectionReason(CorrectionNote note) {
    switch (note) {
    case CorrectionNote::UnknownKind:
        return QT_TRANSLATE_NOOP("RunReport", "unknown correction kind");
    case CorrectionNote::ShortChunk:
        return QT_TRANSLATE_NOOP("RunReport", "correction header cut short");
    case CorrectionNote::ShortImage:
        return QT_TRANSLATE_NOOP("RunReport", "correction data cut short");
    case CorrectionNote::MapsTooSmall:
        return QT_TRANSLATE_NOOP("RunReport", "maps smaller than the frame");
    case CorrectionNote::BadMapSize:
        return QT_TRANSLATE_NOOP("RunReport", "map width or height not positive");
    case CorrectionNote::None:
    case CorrectionNote::NoChunk:
    case CorrectionNote::NotRequested:
        break;
    }
    return nullptr;
}

// System errors a user meets when opening recordings or writing files.
struct ErrnoReason {
    int code;
    const char* text;
};
// Each entry pairs an errno value with its text. ErrnoReasonText looks codes up here, and
// TranslatedReason compares against the system message for each code. EACCES and EPERM share a
// text, as do ETXTBSY and EBUSY.
constexpr ErrnoReason kErrnoReasons[] = {
    {ENOENT, QT_TRANSLATE_NOOP("RunReport", "no such file or folder")},
    {EACCES, QT_TRANSLATE_NOOP("RunReport", "permission denied")},
    {EPERM, QT_TRANSLATE_NOOP("RunReport", "permission denied")},
    {EISDIR, QT_TRANSLATE_NOOP("RunReport", "it is a folder")},
    {ENOTDIR, QT_TRANSLATE_NOOP("RunReport", "a part of the path is not a folder")},
    {ENOSPC, QT_TRANSLATE_NOOP("RunReport", "disk full")},
    {EDQUOT, QT_TRANSLATE_NOOP("RunReport", "disk quota exceeded")},
    {EROFS, QT_TRANSLATE_NOOP("RunReport", "read-only file system")},
    {EFBIG, QT_TRANSLATE_NOOP("RunReport", "file too large")},
    {EIO, QT_TRANSLATE_NOOP("RunReport", "input/output error")},
    {ENAMETOOLONG, QT_TRANSLATE_NOOP("RunReport", "file name too long")},
    {ELOOP, QT_TRANSLATE_NOOP("RunReport", "too many symbolic links")},
    {EMFILE, QT_TRANSLATE_NOOP("RunReport", "too many open files")},
    {ENXIO, QT_TRANSLATE_NOOP("RunReport", "no such device")},
    {ETXTBSY, QT_TRANSLATE_NOOP("RunReport", "file busy")},
    {EBUSY, QT_TRANSLATE_NOOP("RunReport", "file busy")},
    {ENOMEM, QT_TRANSLATE_NOOP("RunReport", "out of memory")},
};

// Refusals the document words itself.
constexpr const char* kDocumentReasons[] = {
    QT_TRANSLATE_NOOP("RunReport", "file too short for its frame size"),
    QT_TRANSLATE_NOOP("RunReport", "frame size not supported"),
    QT_TRANSLATE_NOOP("RunReport", "out of memory"),
    QT_TRANSLATE_NOOP("RunReport", "not a readable recording"),
};

// A code missing from the table falls back to the system's message for it. TranslatedReason may
// still recognize that message; otherwise it comes back in English.
QString ErrnoReasonText(int code) {
    for (const ErrnoReason& reason : kErrnoReasons) {
        if (reason.code == code)
            return Tr(reason.text);
    }
    return TranslatedReason(std::error_code(code, std::generic_category()).message());
}

// Why `file` could not be written: the folder first, then the system's error.
QString WriteFailureReason(const std::string& file, int error) {
    // The checks run from the folder down to the name itself, so a missing or wrong folder is
    // reported before any system error. The folder tests use the absolute path of the target's
    // parent.
    const QFileInfo target(QFile::decodeName(QByteArray::fromStdString(file)));
    const QString folder = QDir::toNativeSeparators(target.absolutePath());
    const QFileInfo folderInfo(target.absolutePath());
    if (!folderInfo.exists())
        return Tr(QT_TRANSLATE_NOOP("RunReport", "the folder %1 does not exist")).arg(folder);
    if (!folderInfo.isDir())
        return Tr(QT_TRANSLATE_NOOP("RunReport", "%1 is not a folder")).arg(folder);
    if (target.isDir())
        return Tr(QT_TRANSLATE_NOOP("RunReport", "a folder has that name"));
    // A FIFO, socket or device at the name is refused (a link is replaced).
    if (!target.isSymLink() && target.exists() && !target.isFile())
        return Tr(QT_TRANSLATE_NOOP("RunReport", "not a regular file"));
    // Zero means no system error was recorded, so only the generic text is left.
    if (error == 0)
        return Tr(QT_TRANSLATE_NOOP("RunReport", "write error"));
    return ErrnoReasonText(error);
}

// True when the recording file ends before frame `index` does.
bool FileEndsInside(const VornReader& reader, int index) {
    // The frame ends at framPos plus index + 1 whole frames, computed in 64 bits so that the
    // product does not wrap. Example: framPos 1024, frameBytes 2000000 and index 2 give 6001024,
    // so a 5000000-byte file ends inside frame 2.
    const int64_t end = int64_t{reader.framPos} + (int64_t{index} + 1) * reader.frameBytes;
    return reader.file.Size() < end;
}

} // namespace

// Tries the reader's error texts first, then the document's own refusals, then the system messages
// for the table's codes; the first exact match wins. The loop steps through every integer from
// CannotOpen to NotRegularFile, so each value in that range needs a text in both VornErrorText and
// ReaderReason.
QString TranslatedReason(const std::string& englishReason) {
    for (int code = static_cast<int>(VornError::CannotOpen);
         code <= static_cast<int>(VornError::NotRegularFile); ++code) {
        const auto error = static_cast<VornError>(code);
        if (englishReason == VornErrorText(error))
            return Tr(ReaderReason(error));
    }
    for (const char* reason : kDocumentReasons) {
        if (englishReason == reason)
            return Tr(reason);
    }
    for (const ErrnoReason& reason : kErrnoReasons) {
        if (englishReason == std::error_code(reason.code, std::generic_category()).message())
            return Tr(reason.text);
    }
    return QString::fromStdString(englishReason);
}

// Patterns are tried in order, and the first whose expression matches anywhere in the text wins. A
// pattern that must cover the whole text has to anchor itself with ^ and $. Each expression is
// compiled anew on every call.
QString TranslatedByPattern(const std::string& english, const char* context,
                            std::span<const ReasonPattern> patterns) {
    const QString text = QString::fromStdString(english);
    for (const ReasonPattern& reason : patterns) {
        const QRegularExpressionMatch match =
            QRegularExpression(QString::fromUtf8(reason.pattern)).match(text);
        if (!match.hasMatch())
            continue;
        // All arguments at once, so an argument holding "%2" stays as it is.
        const QString translated = QCoreApplication::translate(context, reason.text);
        // lastCapturedIndex is the highest group that captured, so it sets how many arguments are
        // passed. Groups past the third are not used.
        switch (match.lastCapturedIndex()) {
        case 0:
            return translated;
        case 1:
            return translated.arg(match.captured(1));
        case 2:
            return translated.arg(match.captured(1), match.captured(2));
        default:
            return translated.arg(match.captured(1), match.captured(2), match.captured(3));
        }
    }
    return text;
}

// For SaveFailed the path is shown with native separators, and WriteFailureReason supplies the
// cause in parentheses from the document's saved errno. For a refusal, a recording of 300 frames
// gives "the recording has frames 0 to 299".
QString RunStoppedLine(const CVornDoc& doc, int frame, const std::string& file) {
    QString reason;
    switch (doc.GetRenderError()) {
    case RenderError::SaveFailed:
        reason =
            Tr(QT_TRANSLATE_NOOP("RunReport", "cannot write %1 (%2)"))
                .arg(QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(file))),
                     WriteFailureReason(file, doc.GetSaveErrno()));
        break;
    case RenderError::ShortFrame:
        // Without a reader the file's layout is unknown, so the general text is used.
        reason = doc.m_pReader && FileEndsInside(*doc.m_pReader, frame)
                     ? Tr(QT_TRANSLATE_NOOP("RunReport", "the file ends inside this frame"))
                     : Tr(QT_TRANSLATE_NOOP("RunReport", "the frame cannot be read"));
        break;
    // Refused and None both give the recording's frame range as the reason.
    case RenderError::Refused:
    case RenderError::None:
        reason = Tr(QT_TRANSLATE_NOOP("RunReport", "the recording has frames 0 to %1"))
                     .arg(doc.m_nFrameCount - 1);
        break;
    }
    return Tr(QT_TRANSLATE_NOOP("RunReport", "Stopped at frame %1: %2")).arg(frame).arg(reason);
}

// One file has a text of its own for the singular. Any other count, including 0, uses the plural
// text.
QString ConversionDoneLine(int files, const QString& folder) {
    if (files == 1)
        return Tr(QT_TRANSLATE_NOOP("RunReport", "Wrote 1 file to %1")).arg(folder);
    return Tr(QT_TRANSLATE_NOOP("RunReport", "Wrote %1 files to %2")).arg(files).arg(folder);
}

QString RunAbortedLine(int lastFrame) {
    return Tr(QT_TRANSLATE_NOOP("RunReport", "Aborted after frame %1")).arg(lastFrame);
}

// Uses the same test as RunStoppedLine: only with a reader present can the file be found to end
// inside the frame.
QString UnreadableFrameLine(const CVornDoc& doc, int frame) {
    return (doc.m_pReader && FileEndsInside(*doc.m_pReader, frame)
                ? Tr(QT_TRANSLATE_NOOP("RunReport", "Frame %1 cannot be read: the file ends "
                                                    "inside it"))
                : Tr(QT_TRANSLATE_NOOP("RunReport", "Frame %1 cannot be read")))
        .arg(frame);
}

// No reader gives an empty line. A reader whose currentFrame is not 0 is reported as frame 0 being
// unreadable, and a correction note that has a reason adds a second note. Notes are joined with
// the translated "; ", and no notes give an empty string.
QString OpenNotesLine(const CVornDoc& doc) {
    if (!doc.m_pReader)
        return QString();
    QStringList notes;
    if (doc.m_pReader->currentFrame != 0)
        notes << UnreadableFrameLine(doc, 0);
    if (const char* why = CorrectionReason(doc.m_pReader->correctionNote)) {
        notes << Tr(QT_TRANSLATE_NOOP("RunReport", "Fixed-pattern correction not applied: %1"))
                     .arg(Tr(why));
    }
    return notes.join(Tr(QT_TRANSLATE_NOOP("RunReport", "; ")));
}
