// SPDX-License-Identifier: MIT
#include "infra/DnError.h"

#include <new>

// FUtf8 is encoded once here so that what() can return a pointer that lives as long as the error;
// this relies on FMessage being declared before FUtf8.
TDnError::TDnError(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}

QString DnOutOfMemoryText() { return QStringLiteral("Nicht genug Arbeitsspeicher."); }

QString DnErrorText(std::exception_ptr e) {
  try {
    // Rethrowing lets the catch clauses sort the failure by type, and the final catch-all keeps
    // the function from throwing.
    std::rethrow_exception(e);
  } catch (const TDnError& err) {
    return err.Message();
  } catch (const std::bad_alloc&) {
    return DnOutOfMemoryText();
  } catch (const TDnCancelled&) {
    return QStringLiteral("Abgebrochen.");
  } catch (...) {
    return QStringLiteral("Unbekannter Fehler.");
  }
}
