// SPDX-License-Identifier: BSD-3-Clause
#include "app/Profile.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <limits>

// Lists the eleven fields in the order they are stored in the profile text; FromMembers reads the
// same positions back, so the two must change together.
std::array<int32_t, 11> WindowPlacement::Members() const {
    return {length, flags, showCmd, minX, minY, maxX, maxY, left, top, right, bottom};
}

// Position k here is the field Members puts at position k, so FromMembers(p.Members()) gives back
// p.
WindowPlacement WindowPlacement::FromMembers(const std::array<int32_t, 11>& m) {
    return {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10]};
}

// Reads optional blanks (space and tab through carriage return), an optional sign and then decimal
// digits, and ignores whatever follows them. Text with no digits gives 0, as "abc" and "-" both
// do. Results outside the 32-bit range are clamped, so "99999999999" gives 2147483647.
int32_t LeadingInteger(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r')))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Accumulate in 64 bits and stop growing once past the 32-bit range.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        // Once value passes kLimit (2^31), further digits are dropped. The largest value kept is
        // 2^31 * 10 + 9, well inside 64 bits and still beyond every int32, so the clamp below
        // still applies. kLimit is one past the maximum so that "-2147483648" stays exact after
        // negation.
        if (value <= kLimit)
            value = value * 10 + (text[pos] - '0');
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Reads comma-separated integers in Members order. Each field is the leading integer at the
// current position, so blanks before a number and text after it are ignored. For example
// "44,0,1,-1,-1,-1,-1,10,20,810,620" gives left 10, top 20, right 810 and bottom 620.
WindowPlacement ParsePlacement(std::string_view text) {
    std::array<int32_t, 11> members{};
    size_t pos = 0;
    for (int32_t& member : members) {
        member = LeadingInteger(text.substr(pos));
        const size_t comma = text.find(',', pos);
        pos = comma == std::string_view::npos ? 0 : comma + 1;
    }
    return WindowPlacement::FromMembers(members);
}

// Writes the fields in Members order, separated by commas with no blanks, which is the form
// ParsePlacement reads back.
std::string FormatPlacement(const WindowPlacement& placement) {
    std::string text;
    for (const int32_t member : placement.Members()) {
        if (!text.empty())
            text += ',';
        text += std::to_string(member);
    }
    return text;
}

// A missing or empty value selects 1. Otherwise text whose leading integer is nonzero gives 1,
// while "0" or text with no leading number gives 0.
int ParseBitSel(const std::string* value) {
    if (value == nullptr || value->empty())
        return 1;
    return LeadingInteger(*value) == 0 ? 0 : 1;
}

// Keys are "section/entry", which is how QSettings groups them. A missing key gives nullopt rather
// than an empty string, so callers can tell an absent entry from an empty one.
std::optional<std::string> GetProfileString(QSettings& settings, const QString& section,
                                            const QString& entry) {
    const QVariant value = settings.value(section + QLatin1Char('/') + entry);
    if (!value.isValid())
        return std::nullopt;
    // QSettings can return comma-separated text as a string list, as it does in INI files. Joining
    // the list with commas restores the stored text, which the placement string depends on.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(',')).toStdString();
    return value.toString().toStdString();
}

void WriteProfileString(QSettings& settings, const QString& section, const QString& entry,
                        const std::string& value) {
    settings.setValue(section + QLatin1Char('/') + entry, QString::fromStdString(value));
}

// Each reader and writer opens its own QSettings with the same company and application names, so
// no settings object is kept between calls.
int ReadBitSel() {
    QSettings settings(QString::fromLatin1(kProfileCompany),
                       QString::fromLatin1(kProfileApplication));
    const std::optional<std::string> value =
        GetProfileString(settings, QStringLiteral("Settings"), QStringLiteral("BitSel"));
    return ParseBitSel(value ? &*value : nullptr);
}

void WriteBitSel(int bitSel) {
    QSettings settings(QString::fromLatin1(kProfileCompany),
                       QString::fromLatin1(kProfileApplication));
    WriteProfileString(settings, QStringLiteral("Settings"), QStringLiteral("BitSel"),
                       std::to_string(bitSel));
}

int ReadPreviewPages() {
    QSettings settings(QString::fromLatin1(kProfileCompany),
                       QString::fromLatin1(kProfileApplication));
    const std::optional<std::string> value =
        GetProfileString(settings, QStringLiteral("Settings"), QStringLiteral("PreviewPages"));
    // A missing entry and an entry without a leading number both give 0 pages.
    return value ? LeadingInteger(*value) : 0;
}

void WritePreviewPages(int pages) {
    QSettings settings(QString::fromLatin1(kProfileCompany),
                       QString::fromLatin1(kProfileApplication));
    WriteProfileString(settings, QStringLiteral("Settings"), QStringLiteral("PreviewPages"),
                       std::to_string(pages));
}

std::optional<WindowPlacement> ReadPlacement() {
    QSettings settings(QString::fromLatin1(kProfileCompany),
                       QString::fromLatin1(kProfileApplication));
    const std::optional<std::string> value =
        GetProfileString(settings, QStringLiteral("Settings"), QStringLiteral("InitPlacement"));
    // An empty entry gives nullopt just as a missing one does, instead of a placement parsed from
    // nothing.
    if (!value || value->empty())
        return std::nullopt;
    return ParsePlacement(*value);
}

void WritePlacement(const WindowPlacement& placement) {
    QSettings settings(QString::fromLatin1(kProfileCompany),
                       QString::fromLatin1(kProfileApplication));
    WriteProfileString(settings, QStringLiteral("Settings"), QStringLiteral("InitPlacement"),
                       FormatPlacement(placement));
}

// Builds a QRect of width right - left and height bottom - top from the saved edges. It is
// accepted only if some screen shows at least 32 by 32 pixels of it, or all of it when it is
// smaller. Zero, negative and over-2^20 sizes are rejected.
std::optional<QRect> UsableNormalRect(const WindowPlacement& placement,
                                      const QList<QRect>& screens) {
    // 64-bit differences: damaged values must not overflow.
    const int64_t width = int64_t{placement.right} - placement.left;
    const int64_t height = int64_t{placement.bottom} - placement.top;
    // 1 << 20 is 1048576. Beyond it the rectangle counts as damaged, and the bound keeps the int
    // casts below exact.
    constexpr int64_t kMaxExtent = 1 << 20;
    if (width <= 0 || height <= 0 || width > kMaxExtent || height > kMaxExtent)
        return std::nullopt;
    const QRect rect(placement.left, placement.top, static_cast<int>(width),
                     static_cast<int>(height));
    const int needWidth = std::min(rect.width(), 32);
    const int needHeight = std::min(rect.height(), 32);
    for (const QRect& screen : screens) {
        const QRect overlap = screen.intersected(rect);
        // Example: an 800 by 600 rectangle at x = -790 overlaps a screen starting at 0 by only 10
        // pixels across, fewer than 32, so that screen does not accept it.
        if (overlap.width() >= needWidth && overlap.height() >= needHeight)
            return rect;
    }
    return std::nullopt;
}

// Fits a usable saved rectangle onto the screen it overlaps most, within that screen less the
// frame margins. It gives nullopt when the rectangle is unusable or the margins leave no area.
std::optional<QRect> RestoredNormalRect(const WindowPlacement& placement,
                                        const QList<QRect>& screens, const QMargins& frame,
                                        const QSize& minimum) {
    constexpr int kMinVisible = 128;
    const std::optional<QRect> usable = UsableNormalRect(placement, screens);
    if (!usable)
        return std::nullopt;
    const QRect rect = *usable;
    // The screen it lands on: the one it overlaps most.
    QRect screen;
    int64_t bestArea = -1;
    for (const QRect& candidate : screens) {
        const QRect overlap = candidate.intersected(rect);
        const int64_t area = overlap.isEmpty() ? 0 : int64_t{overlap.width()} * overlap.height();
        // The strict comparison keeps the first of several screens with equal overlap.
        if (area > bestArea) {
            bestArea = area;
            screen = candidate;
        }
    }
    // Where the rectangle itself may go so that its frame stays on the screen.
    const QRect area = screen.marginsRemoved(frame);
    if (area.width() <= 0 || area.height() <= 0)
        return std::nullopt;
    // The size never exceeds the area. The top-left corner, where the title
    // bar and the menu start, stays inside it, with at least a corner of the
    // window on the screen; a window may hang off the right or bottom edge
    // as far as that allows.
    const int width = std::min(rect.width(), std::max(area.width(), minimum.width()));
    const int height = std::min(rect.height(), std::max(area.height(), minimum.height()));
    // lastX and lastY leave at least 128 pixels, or the whole window if it is smaller, inside the
    // area. For example, area left 0 and width 1900 with a 1000-wide window give lastX = 1772.
    const int lastX = area.left() + area.width() - std::min(width, kMinVisible);
    const int lastY = area.top() + area.height() - std::min(height, kMinVisible);
    const int x = std::clamp(rect.x(), area.left(), lastX);
    // A title bar at least half on the screen can be reached and stays where
    // it is; one further up comes down onto the screen.
    const int firstY =
        rect.y() - screen.top() >= frame.top() / 2 ? std::min(rect.y(), area.top()) : area.top();
    // std::max keeps the upper bound at or above firstY, as std::clamp requires the lower bound
    // not to exceed the upper one.
    const int y = std::clamp(rect.y(), firstY, std::max(firstY, lastY));
    return QRect(x, y, width, height);
}
