#pragma once
// The recorder map's 3D point chart behind a small interface: its implementation (Qt Data
// Visualization, which brings Qt Quick and QML along) is the plugin orvex_chart3d, loaded when the
// first 3D chart is made (Lib.Plugins). This header is all the plugin and the program share: Qt
// and the standard library only.

#include <QString>
#include <QVector3D>
#include <functional>
#include <vector>

class QWidget;

class IScatterChart3D {
public:
    virtual ~IScatterChart3D() = default;
    // The widget that shows the chart; it belongs to the parent the chart was made with, and the
    // chart object to it.
    virtual QWidget* Widget() = 0;
    // The points shown, red cubes; none for an empty list.
    virtual void SetPoints(const std::vector<QVector3D>& Points) = 0;
    virtual void SetAxisTitles(const QString& X, const QString& Y, const QString& Z) = 0;
    // The camera: rotation about the X axis in degrees, zoom level in percent.
    virtual void SetView(float XRotation, float ZoomLevel) = 0;
    // Told the index of the point the user picked, -1 when the pick is cleared.
    std::function<void(int Index)> OnPointSelected;
};

// The plugin's entry: a new chart whose widget has Parent as its parent.
using TCreateScatterChart3D = IScatterChart3D* (*)(QWidget* Parent);
inline constexpr const char* KScatterChart3DPlugin = "orvex_chart3d";
inline constexpr const char* KCreateScatterChart3D = "OrvexCreateScatterChart3D";
