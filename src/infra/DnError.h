#pragma once
// SPDX-License-Identifier: MIT

#include <QByteArray>
#include <QString>
#include <exception>

/// Raised when an input cannot be opened, read or unpacked, and by the export writers when a
/// file cannot be written. The message is German and names the file.
class TDnError : public std::exception {
 public:
  explicit TDnError(QString message);
  const QString& Message() const { return FMessage; }
  const char* what() const noexcept override { return FUtf8.constData(); }

 private:
  QString FMessage;
  QByteArray FUtf8;
};

/// Thrown by a long operation, such as an export, that was asked to stop before it was done. Not
/// a failure: the caller knows that the user asked for it and says nothing.
class TDnCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "cancelled"; }
};

/// The one German text for a lack of memory: "Nicht genug Arbeitsspeicher."
QString DnOutOfMemoryText();
/// The German text of the failure \a e: a TDnError's message, DnOutOfMemoryText() for
/// std::bad_alloc, "Abgebrochen." for TDnCancelled, "Unbekannter Fehler." for anything else.
/// Never throws.
QString DnErrorText(std::exception_ptr e);
