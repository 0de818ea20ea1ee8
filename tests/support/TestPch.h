#pragma once
// Precompiled for every test and for the test support: GoogleTest, the Qt core headers, readable Qt
// values and the program's and the support's headers most core tests include (the connection rig
// brings the manager, the logic and the modules). Headers only: no macro differs from an include.
#include "QtPrinters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "App.Preferences.h"
#include "ConnectionRig.h"
#include "FakePlatform.h"
#include "Lib.Clock.h"
#include "Lib.Common.h"
#include "Lib.DataState.h"
#include "Lib.OrvexController.h"
#include "Modules.Common.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "WaitFor.h"
