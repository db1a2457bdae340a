// SPDX-License-Identifier: MIT
#include "infra/DnError.h"

TDnError::TDnError(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
