#pragma once
#include <QWidget>
#include "CorePch.h"
