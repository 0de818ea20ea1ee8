#pragma once
// Precompiled for the widget tests: the widgets, Qt Test and the program's headers most of them
// include.
#include "TestPch.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "AdvGlowButton.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.Binder.h"
#include "Lib.Common.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "RActions.h"
#include "TestApplication.h"
#include "WaitFor.h"
