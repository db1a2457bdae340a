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

/// The one German text for a lack of memory: "Nicht genug Arbeitsspeicher."
QString DnOutOfMemoryText();
/// The German text of the failure \a e: a TDnError's message, DnOutOfMemoryText() for
/// std::bad_alloc, "Unbekannter Fehler." for anything else. Never throws.
QString DnErrorText(std::exception_ptr e);
