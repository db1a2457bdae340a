// SPDX-License-Identifier: MIT
// The window's one worker: a job at a time, progress thinned out on its way to the UI thread,
// completion delivered there.
#include "logic/DnJobRunner.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <exception>

#include "infra/DnError.h"

namespace {

/// The least time between two progress deliveries, in milliseconds.
constexpr qint64 kProgressGap = 1000 / TDnJobRunner::kProgressPerSecond;

}  // namespace

void TDnJobControl::Report(int percent, const QString& text) const {
  FRunner->Report(FSerial, percent, text);
}

TDnJobRunner::TDnJobRunner() : FContext(std::make_unique<QObject>()) {}

TDnJobRunner::~TDnJobRunner() { Shutdown(); }

bool TDnJobRunner::Start(TWork work, TProgress progress, TDone done) {
  if (FRunning || FShutdown) return false;
  if (!FWorker.joinable()) FWorker = std::thread([this] { WorkerLoop(); });
  if (!work) work = [](const TDnJobControl&) {};
  ++FSerial;
  FCancel = false;
  FProgress = std::move(progress);
  FDone = std::move(done);
  FLastDelivery.invalidate();
  {
    std::lock_guard lock(FMutex);
    FPending = std::move(work);
    FPendingSerial = FSerial;
    FProgressPosted = false;
  }
  FRunning = true;
  FWake.notify_one();
  return true;
}

void TDnJobRunner::Cancel() {
  if (FRunning) FCancel = true;
}

void TDnJobRunner::Shutdown() {
  if (FShutdown) return;
  FShutdown = true;
  FCancel = true;
  {
    std::lock_guard lock(FMutex);
    FQuit = true;
    FPending = nullptr;
  }
  FWake.notify_one();
  if (FWorker.joinable()) FWorker.join();
  FRunning = false;
  FProgress = nullptr;
  FDone = nullptr;
  // Whatever the worker queued and the UI thread has not run yet goes with its context.
  FContext.reset();
}

void TDnJobRunner::WorkerLoop() {
  for (;;) {
    TWork work;
    uint64_t serial = 0;
    {
      std::unique_lock lock(FMutex);
      FWake.wait(lock, [this] { return FQuit || FPending; });
      if (FQuit) return;
      work = std::move(FPending);
      FPending = nullptr;
      serial = FPendingSerial;
    }
    QString error;
    try {
      work(TDnJobControl(this, serial, &FCancel));
    } catch (...) {
      error = DnErrorText(std::current_exception());
    }
    // What the work holds goes here, not on the UI thread.
    work = nullptr;
    // Queued last, so it runs after every progress delivery of this job but those held back.
    Post([this, serial, error] { Finish(serial, error); });
  }
}

void TDnJobRunner::Post(std::function<void()> call) {
  QMetaObject::invokeMethod(FContext.get(), std::move(call), Qt::QueuedConnection);
}

void TDnJobRunner::Report(uint64_t serial, int percent, const QString& text) {
  {
    std::lock_guard lock(FMutex);
    FPercent = percent;
    FText = text;
    // One delivery at a time is on its way; it takes the latest value when it runs.
    if (FProgressPosted) return;
    FProgressPosted = true;
  }
  Post([this, serial] { DeliverProgress(serial); });
}

void TDnJobRunner::DeliverProgress(uint64_t serial) {
  if (serial != FSerial || !FRunning) return;  // a job that has ended
  const qint64 since = FLastDelivery.isValid() ? FLastDelivery.elapsed() : kProgressGap;
  if (since < kProgressGap) {
    QTimer::singleShot(int(kProgressGap - since), FContext.get(),
                       [this, serial] { DeliverProgress(serial); });
    return;
  }
  int percent = 0;
  QString text;
  {
    std::lock_guard lock(FMutex);
    percent = FPercent;
    text = FText;
    FProgressPosted = false;
  }
  if (FCancel) return;
  FLastDelivery.start();
  if (FProgress) FProgress(percent, text);
}

void TDnJobRunner::Finish(uint64_t serial, const QString& error) {
  if (serial != FSerial || !FRunning) return;
  FRunning = false;
  TDnJobEnd end;
  end.Cancelled = FCancel;
  end.Error = error;
  const TDone done = std::move(FDone);
  FDone = nullptr;
  FProgress = nullptr;
  if (done) done(end);
}
