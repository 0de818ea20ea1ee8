#pragma once
// Precompiled for every test: GoogleTest, the Qt core headers and readable Qt values.
#include "QtPrinters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>
