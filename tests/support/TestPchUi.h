#pragma once
// Precompiled for the widget tests.
#include "TestPch.h"

#include <QApplication>
#include <QWidget>
