#pragma once
// SPDX-License-Identifier: MIT
// Driving the modal windows of widget tests: each one is acted on once it is the active modal
// window, while the code under test blocks in its event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <utility>

/// Acts on the modal windows that appear while the code under test blocks in their event
/// loops. Each step waits until the active modal window is of its type, then runs; a window
/// that no step expects is rejected, with a failure, instead of hanging the test.
class TModalSteps {
 public:
  template <class W, class F>
  TModalSteps& On(F action) {
    FSteps.push_back({[](QWidget* w) { return dynamic_cast<W*>(w) != nullptr; },
                      [action](QWidget* w) { action(dynamic_cast<W*>(w)); }});
    return *this;
  }
  void Start() { Arm(); }
  bool Done() const { return FSteps.empty(); }

 private:
  static constexpr int kMaxIdlePolls = 1000;
  struct TStep {
    std::function<bool(QWidget*)> Matches;
    std::function<void(QWidget*)> Run;
  };
  void Arm() {
    QTimer::singleShot(0, &FContext, [this] { Poll(); });
  }
  void Poll() {
    Arm();  // before a step runs, so that polling goes on in the event loops it opens
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (!FSteps.empty() && FSteps.front().Matches(modal)) {
      FIdlePolls = 0;
      TStep step = std::move(FSteps.front());
      FSteps.pop_front();
      step.Run(modal);
      return;
    }
    if (++FIdlePolls > kMaxIdlePolls) {
      ADD_FAILURE() << "unexpected modal window " << modal->metaObject()->className() << ": "
                    << modal->windowTitle().toStdString();
      FSteps.clear();
      FIdlePolls = 0;
      if (auto* d = qobject_cast<QDialog*>(modal))
        d->reject();
      else
        modal->close();
    }
  }
  std::deque<TStep> FSteps;
  int FIdlePolls = 0;
  QObject FContext;
};
