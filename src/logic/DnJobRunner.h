#pragma once
// SPDX-License-Identifier: MIT

#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QObject;
class TDnJobRunner;

/// What a job's work sees of its runner: the cancel flag and the way to report progress.
class TDnJobControl {
 public:
  /// Set once the job is asked to stop; the work polls it (or hands it to the code it calls).
  const std::atomic<bool>& CancelFlag() const { return *FCancel; }
  bool Cancelled() const { return FCancel->load(std::memory_order_relaxed); }
  /// Hands \a percent and \a text to the runner; only the latest value reaches the UI thread.
  /// Cheap: may be called for every step of the work.
  void Report(int percent, const QString& text) const;

 private:
  friend class TDnJobRunner;
  TDnJobControl(TDnJobRunner* runner, uint64_t serial, const std::atomic<bool>* cancel)
      : FRunner(runner), FSerial(serial), FCancel(cancel) {}
  TDnJobRunner* FRunner;
  uint64_t FSerial;
  const std::atomic<bool>* FCancel;
};

/// How a job ended, as its completion sees it.
struct TDnJobEnd {
  bool Cancelled = false;  ///< Cancel was called before the completion ran
  QString Error;           ///< the German text of an exception that escaped the work, else empty
};

/// Runs the window's long jobs (loads, comparisons, exports) one at a time on a worker thread
/// of its own, away from the UI thread. The thread that creates the runner is its UI thread:
/// progress and completion are delivered there through its event loop, progress at most
/// kProgressPerSecond times a second with the latest value. The runner owns its thread;
/// destroying it cancels the job, waits for the worker and drops whatever it had not delivered
/// yet. Nothing else in the process keeps track of the jobs.
class TDnJobRunner {
 public:
  /// Called on the UI thread with the latest progress of the running job.
  using TProgress = std::function<void(int percent, const QString& text)>;
  /// Called on the UI thread when the job has ended; the runner is idle again by then.
  using TDone = std::function<void(const TDnJobEnd& end)>;
  /// The work itself, run on the worker thread.
  using TWork = std::function<void(const TDnJobControl& control)>;

  static constexpr int kProgressPerSecond = 20;

  TDnJobRunner();
  ~TDnJobRunner();
  TDnJobRunner(const TDnJobRunner&) = delete;
  TDnJobRunner& operator=(const TDnJobRunner&) = delete;

  /// Starts \a work on the worker, with \a progress (may be empty) and \a done. False, with
  /// nothing started, while another job runs. The worker thread is started with the first job;
  /// when that fails, std::system_error is thrown. UI thread only.
  bool Start(TWork work, TProgress progress, TDone done);
  /// From Start until just before the job's completion is called. UI thread only.
  bool IsRunning() const { return FRunning; }
  /// Asks the running job to stop: its work sees the flag, no more progress is delivered, and
  /// its completion gets Cancelled. Nothing happens while no job runs. UI thread only.
  void Cancel();
  /// Whether the running job was asked to stop.
  bool IsCancelled() const { return FCancel.load(); }
  /// Cancels the running job and waits for the worker thread to end; nothing is delivered
  /// afterwards and no job can be started. Called by the destructor; UI thread only.
  void Shutdown();

 private:
  friend class TDnJobControl;
  void WorkerLoop();
  /// Worker side of TDnJobControl::Report for job \a serial.
  void Report(uint64_t serial, int percent, const QString& text);
  /// UI side: delivers the latest progress of job \a serial, or comes back when it is too early.
  void DeliverProgress(uint64_t serial);
  /// UI side: the end of job \a serial.
  void Finish(uint64_t serial, const QString& error);
  /// Queues \a call to the UI thread.
  void Post(std::function<void()> call);

  std::unique_ptr<QObject> FContext;  ///< lives on the UI thread; deliveries are queued to it
  std::thread FWorker;
  std::mutex FMutex;
  std::condition_variable FWake;
  // Guarded by FMutex.
  TWork FPending;
  uint64_t FPendingSerial = 0;
  bool FQuit = false;
  int FPercent = 0;
  QString FText;
  bool FProgressPosted = false;
  // Read by the worker, set by the UI thread.
  std::atomic<bool> FCancel{false};
  // UI thread only.
  uint64_t FSerial = 0;
  bool FRunning = false;
  bool FShutdown = false;
  TProgress FProgress;
  TDone FDone;
  QElapsedTimer FLastDelivery;
};
