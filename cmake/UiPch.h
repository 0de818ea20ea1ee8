#pragma once
#include "CorePch.h"
#include <QWidget>
