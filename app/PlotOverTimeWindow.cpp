// SPDX-License-Identifier: BSD-3-Clause
#include "app/PlotOverTimeWindow.h"

#include "app/CChildFrame.h"
#include "app/CMainFrame.h"
#include "app/PlotWidget.h"
#include "app/RunReport.h"
#include "app/TimeAxis.h"
#include "recording/CVornDoc.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

namespace {

// Translates under the PlotOverTimeWindow context, the same one the pattern tables name.
QString Tr(const char* text) {
    return QCoreApplication::translate("PlotOverTimeWindow", text);
}

// Why the scan stopped, without the recording's path the window's title
// already names.
constexpr ReasonPattern kScanFailures[] = {
    {"^.*: frame (\\d+) could not be read whole$",
     QT_TRANSLATE_NOOP("PlotOverTimeWindow", "frame %1 could not be read whole")},
    {"^.*: out of memory$", QT_TRANSLATE_NOOP("PlotOverTimeWindow", "out of memory")},
};

// The worker hands on what it has at most this often, so the window repaints
// a few times a second however fast the frames come.
constexpr auto kBatchInterval = std::chrono::milliseconds(40);

QString RegionText(const Region& region) {
    const QString shape = region.ellipse ? Tr("Ellipse") : Tr("Rectangle");
    return Tr("%1 at %2, %3, %4 \u00d7 %5 px")
        .arg(shape)
        .arg(region.x)
        .arg(region.y)
        .arg(region.width)
        .arg(region.height);
}

// Up to ten significant digits, so 1234.567890 becomes "1234.56789" in the exported table.
QString Number(double value) {
    return QString::number(value, 'g', 10);
}

} // namespace

// What the worker and the window share: samples not yet handed on, and
// whether a hand-over is already queued.
struct PlotOverTimeWindow::Shared {
    // Guards pending, queued and lastQueued, which both the worker thread and the window's thread
    // touch.
    std::mutex mutex;
    std::vector<RegionSample> pending;
    bool queued = false;
    // Starts at the clock's epoch, so the first sample is always far enough past it to be handed
    // on at once.
    std::chrono::steady_clock::time_point lastQueued;
};

PlotOverTimeWindow::PlotOverTimeWindow(CChildFrame* frame, const Region& region, int first,
                                       int last)
    : PlotWindow(frame, Tr("Plot Over Time")), m_region(region), m_nFirst(first),
      m_nLast(std::max(first, last)), m_shared(std::make_shared<Shared>()) {
    setObjectName(QStringLiteral("plot-over-time"));
    const CVornDoc* doc = Document();
    // The time model must be set before CreateControls, because OfferTime reads its rate to decide
    // whether the Time axis can be chosen.
    if (const CMainFrame* main = MainFrame(); main && main->Time() && doc)
        m_time = main->Time()->TimeOf(*doc);
    m_mean = Plot()->AddSeries(Tr("Mean"), QColor(31, 119, 180));
    m_min = Plot()->AddSeries(Tr("Min"), QColor(44, 160, 44));
    m_max = Plot()->AddSeries(Tr("Max"), QColor(214, 39, 40));
    CreateControls();
    connect(Plot(), &PlotWidget::clicked, this, [this](double x) { GoToFrame(IndexOfX(x)); });
    // SetXAxis needs the combo box from CreateControls, and Start comes last because its progress
    // display needs the bar and the status label.
    SetXAxis(XAxis::Index);
    FollowFrames();
    if (doc)
        Start(doc->GetPathName());
}

PlotOverTimeWindow::~PlotOverTimeWindow() {
    // The worker captures this, so it is stopped and joined here, in the body, before any member
    // it uses is destroyed.
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
}

void PlotOverTimeWindow::CreateControls() {
    auto* shape = new QLabel(
        RegionText(m_region) + QStringLiteral(", ") +
            Tr("frames %1 to %2").arg(m_nFirst).arg(m_nLast),
        this);
    TopRow()->addWidget(shape, 1);
    TopRow()->addWidget(new QLabel(Tr("X axis:"), this));
    m_pAxisBox = new QComboBox(this);
    m_pAxisBox->addItems({Tr("Index"), Tr("Recorded number"), Tr("Time")});
    OfferTime();
    TopRow()->addWidget(m_pAxisBox);
    connect(m_pAxisBox, &QComboBox::activated, this,
            [this](int index) { SetXAxis(static_cast<XAxis>(index)); });

    m_pProgress = new QProgressBar(this);
    // The range counts frames inclusively, so frames 0 to 99 give a maximum of 100.
    m_pProgress->setRange(0, m_nLast - m_nFirst + 1);
    m_pProgress->setValue(0);
    m_pCancel = new QPushButton(Tr("Cancel"), this);
    m_pCancel->setToolTip(Tr("Stop reading frames; the values so far stay"));
    m_pStatus = new QLabel(this);
    connect(m_pCancel, &QPushButton::clicked, this, &PlotOverTimeWindow::Cancel);
    BottomRow()->insertWidget(0, m_pProgress, 1);
    BottomRow()->insertWidget(1, m_pCancel);
    BottomRow()->insertWidget(2, m_pStatus);
}

void PlotOverTimeWindow::OfferTime() {
    const bool rate = m_time.Rate().has_value();
    if (rate) {
        // The unit is chosen from the larger absolute time at either end of the range, so the
        // whole axis shares one unit; an unknown time counts as 0.
        const double span = std::max(std::abs(m_time.TimeOf(m_nFirst).value_or(0)),
                                     std::abs(m_time.TimeOf(m_nLast).value_or(0)));
        m_timeUnit = TimeUnitFor(span);
    }
    // Disables the Time entry in the combo box's standard model when the rate is unknown, and puts
    // the reason in that entry's tool tip.
    if (auto* model = qobject_cast<QStandardItemModel*>(m_pAxisBox->model()))
        model->item(static_cast<int>(XAxis::Time))->setEnabled(rate);
    m_pAxisBox->setItemData(static_cast<int>(XAxis::Time),
                            rate ? QVariant() : QVariant(Tr("The recording's rate is not known")),
                            Qt::ToolTipRole);
}

void PlotOverTimeWindow::FollowRate() {
    const CVornDoc* doc = Document();
    const CMainFrame* main = MainFrame();
    if (!doc || !main || !main->Time())
        return;
    const std::optional<double> rate = main->Time()->RateOf(*doc);
    // Nothing changes unless the rate differs from the one the window already holds.
    if (rate == m_time.Rate())
        return;
    m_time.SetRate(rate);
    OfferTime();
    SetXAxis(m_axis); // falls back to the index without a rate
}

void PlotOverTimeWindow::changeEvent(QEvent* event) {
    // Back from File > Properties, where the rate is set.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FollowRate();
    PlotWindow::changeEvent(event);
}

void PlotOverTimeWindow::Start(const std::string& path) {
    SeriesRequest request;
    request.recording = path;
    request.region = m_region;
    request.first = m_nFirst;
    request.last = m_nLast;
    request.correction = true; // as the document reads its frames
    // The request is copied into the thread's lambda, and the shared state is captured as a shared
    // pointer so the worker keeps it alive while it runs.
    request.rate = m_time.Rate();
    m_bRunning = true;
    ShowProgress();
    m_worker = std::jthread([this, request, shared = m_shared](std::stop_token stop) {
        const SeriesResult result = ScanRegionSeries(request, [&](const RegionSample& sample) {
            // Returning false asks the scan to stop at the next sample after a stop request,
            // whether from Cancel or from the destructor.
            if (stop.stop_requested())
                return false;
            bool queue = false;
            {
                std::scoped_lock lock(shared->mutex);
                shared->pending.push_back(sample);
                const auto now = std::chrono::steady_clock::now();
                // A hand-over is queued only when none is waiting and at least 40 ms have passed.
                // With a sample every 5 ms, about eight samples pile up per hand-over; while one
                // is queued, new samples simply accumulate in pending.
                if (!shared->queued && now - shared->lastQueued >= kBatchInterval) {
                    shared->queued = true;
                    shared->lastQueued = now;
                    queue = true;
                }
            }
            if (queue)
                QMetaObject::invokeMethod(this, [this] { Drain(false); }, Qt::QueuedConnection);
            return true;
        });
        // Drains whatever is left before it reports the end.
        QMetaObject::invokeMethod(this, [this, result] { OnFinished(result); },
                                  Qt::QueuedConnection);
    });
}

void PlotOverTimeWindow::Drain(bool wait) {
    std::vector<RegionSample> batch;
    {
        // The worker holds the lock only to add a sample; should it be
        // preempted meanwhile, the window tries again soon rather than wait.
        std::unique_lock lock(m_shared->mutex, std::defer_lock);
        if (wait) {
            lock.lock();
        } else if (!lock.try_lock()) {
            QTimer::singleShot(5, this, [this] { Drain(false); });
            return;
        }
        // Swapping takes the whole batch and leaves pending empty. Clearing queued lets the worker
        // queue the next hand-over.
        batch.swap(m_shared->pending);
        m_shared->queued = false;
    }
    for (const RegionSample& sample : batch) {
        // Each x is taken from the current axis, so points added during a scan line up with the
        // ones Replot drew.
        const double x = XOfIndex(sample.index);
        Plot()->Append(m_mean, x, sample.stats.mean);
        Plot()->Append(m_min, x, sample.stats.min);
        Plot()->Append(m_max, x, sample.stats.max);
    }
    m_samples.insert(m_samples.end(), batch.begin(), batch.end());
    ShowProgress();
}

void PlotOverTimeWindow::OnFinished(const SeriesResult& result) {
    // The worker has left its scan and holds no lock; the thread itself is
    // joined with the window, so the window never waits for it to end.
    Drain(true);
    m_result = result;
    m_bRunning = false;
    m_pCancel->setEnabled(false);
    ShowProgress();
    // Progress is shown after m_bRunning turns false, so the status line gives the final result
    // rather than the running count.
    emit finished();
}

void PlotOverTimeWindow::Cancel() {
    // Only requests the stop; the worker ends at its next sample, and OnFinished then reports the
    // result.
    if (m_bRunning)
        m_worker.request_stop();
}

void PlotOverTimeWindow::ShowProgress() {
    const int count = static_cast<int>(m_samples.size());
    // The value is capped at the maximum so the bar never receives a value above its range.
    m_pProgress->setValue(std::min(count, m_pProgress->maximum()));
    const int total = m_pProgress->maximum();
    QString text;
    if (m_bRunning) {
        text = Tr("%1 of %2 frames").arg(count).arg(total);
    } else {
        switch (m_result.status) {
        case SeriesStatus::Done:
            text = Tr("%1 frames").arg(count);
            break;
        case SeriesStatus::Cancelled:
            text = Tr("Cancelled after %1 of %2 frames").arg(count).arg(total);
            break;
        case SeriesStatus::Failed:
        case SeriesStatus::Refused:
            text = Tr("Stopped after %1 frames: %2")
                       .arg(count)
                       .arg(TranslatedByPattern(m_result.message, "PlotOverTimeWindow",
                                                kScanFailures));
            break;
        }
    }
    m_pStatus->setText(text);
}

double PlotOverTimeWindow::XOfIndex(int64_t index) const {
    switch (m_axis) {
    case XAxis::Number:
        return static_cast<double>(m_time.NumberOf(index));
    case XAxis::Time:
        // Seconds are scaled into the chosen unit; a frame with no known time plots at 0.
        return m_time.TimeOf(index).value_or(0) * m_timeUnit.perSecond;
    case XAxis::Index:
        break;
    }
    return static_cast<double>(index);
}

int PlotOverTimeWindow::IndexOfX(double x) const {
    int64_t index = 0;
    switch (m_axis) {
    case XAxis::Index:
        // Inverts XOfIndex for a clicked x. For example, with FirstNumber 1000 on the number axis,
        // a click at 1012.4 rounds to 1012 and gives index 12. Every result is clamped into the
        // scanned range.
        index = std::llround(x);
        break;
    case XAxis::Number:
        index = std::llround(x) - m_time.FirstNumber();
        break;
    case XAxis::Time:
        // The time is turned back into seconds before the nearest index is looked up.
        index = m_time.ClampedIndexNearTime(x / m_timeUnit.perSecond);
        break;
    }
    return static_cast<int>(std::clamp<int64_t>(index, m_nFirst, m_nLast));
}

void PlotOverTimeWindow::SetXAxis(XAxis axis) {
    // Time without a known rate falls back to Index, and the combo box is set to match the
    // fallback.
    if (axis == XAxis::Time && !m_time.Rate())
        axis = XAxis::Index;
    m_axis = axis;
    m_pAxisBox->setCurrentIndex(static_cast<int>(axis));
    UpdateAxisLabels();
    Replot();
}

void PlotOverTimeWindow::UpdateAxisLabels() {
    QString label = Tr("Frame index");
    if (m_axis == XAxis::Number) {
        label = Tr("Recorded frame number");
    } else if (m_axis == XAxis::Time) {
        label = Tr("Time from the trigger (%1)").arg(QString::fromUtf8(m_timeUnit.name));
    }
    Plot()->SetAxisLabels(label, Tr("Value"));
    // Index and number axes get whole-number ticks; only time is continuous. The span covers the
    // whole scanned range even before all samples are in.
    Plot()->SetIntegerX(m_axis != XAxis::Time);
    Plot()->SetXSpan(std::pair{XOfIndex(m_nFirst), XOfIndex(m_nLast)});
}

// Rebuilds all three series from every sample, because changing the axis moves the x of every
// point.
void PlotOverTimeWindow::Replot() {
    std::vector<double> x, mean, low, high;
    for (const RegionSample& sample : m_samples) {
        x.push_back(XOfIndex(sample.index));
        mean.push_back(sample.stats.mean);
        low.push_back(sample.stats.min);
        high.push_back(sample.stats.max);
    }
    Plot()->SetData(m_mean, x, std::move(mean));
    Plot()->SetData(m_min, x, std::move(low));
    // x is moved only into the last call, after the first two have used it.
    Plot()->SetData(m_max, std::move(x), std::move(high));
    OnFrameShown();
}

void PlotOverTimeWindow::OnFrameShown() {
    FollowRate();
    const int shown = ShownFrame();
    // A negative shown frame hides the cursor; otherwise the cursor sits at that frame's x on the
    // current axis.
    Plot()->SetCursor(shown >= 0 ? std::optional<double>(XOfIndex(shown)) : std::nullopt);
}

PlotWindow::Table PlotOverTimeWindow::MakeTable() const {
    Table table;
    table.header = {QStringLiteral("index"), QStringLiteral("number"), QStringLiteral("time_s"),
                    QStringLiteral("mean"),  QStringLiteral("std"),    QStringLiteral("min"),
                    QStringLiteral("max"),   QStringLiteral("pixels")};
    for (const RegionSample& sample : m_samples) {
        // time_s is in seconds whatever axis is shown, and empty when the rate is unknown.
        const std::optional<double> seconds = m_time.TimeOf(sample.index);
        const QString time = seconds ? QString::fromStdString(SecondsText(*seconds)) : QString();
        table.rows.push_back({QString::number(sample.index), QString::number(sample.number), time,
                              Number(sample.stats.mean), Number(sample.stats.stddev),
                              QString::number(sample.stats.min), QString::number(sample.stats.max),
                              QString::number(sample.stats.pixels)});
    }
    return table;
}
