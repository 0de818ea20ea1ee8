#pragma once
// Precompiled for the end-to-end tests: the widget tests' header, the main window's scenario
// helpers and the simulated controller.
#include "TestPchUi.h"

#include <QDialog>
#include <QScopeGuard>

#include "Lib.BaseView.h"
#include "MainWindowScenario.h"
#include "Modules.Tarvo.Module.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "Win.FormMain.h"
