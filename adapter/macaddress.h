#pragma once

#include <QString>

// Placeholder until the adapter lookup lands.
QString GetMacAddress();
