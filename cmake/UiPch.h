#pragma once
// The Qt widget and painting headers most UI units include: their event and painter headers are
// the UI units' largest parse. Qt only, so an edit of the program's headers rebuilds no more.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>

#include "CorePch.h"
