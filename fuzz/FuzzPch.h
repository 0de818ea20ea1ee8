#pragma once
// Precompiled for every fuzz target: the Qt core headers and the program's headers most targets
// include (the whole device side of FuzzProgram.h among them). Headers only: no macro of its own.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "App.SettingsFile.h"
#include "FakeModuleHost.h"
#include "FuzzProgram.h"
#include "Lib.Variables.h"
#include "Platform.IniFiles.h"
