// The recorder map's 3D point chart (Win.ScatterChart3D.h) on Qt Data Visualization: a Q3DScatter
// in a window container. A plugin loaded on first use, so Qt Quick and QML stay out of the start.

#include "Win.ScatterChart3D.h"

#include <QObject>
#include <QWidget>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScatter>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/QScatter3DSeries>
#include <QtDataVisualization/QScatterDataProxy>
#include <QtDataVisualization/QValue3DAxis>

namespace {

// Lives as long as the container widget, which owns it and the scatter window.
class TScatterChart3D : public QObject, public IScatterChart3D {
public:
    explicit TScatterChart3D(QWidget* Parent) : FScatter(new Q3DScatter), FSeries(new QScatter3DSeries) {
        FSeries->setMesh(QAbstract3DSeries::MeshCube);
        FSeries->setBaseColor(Qt::red);
        FSeries->setItemSize(0.04f);
        FScatter->addSeries(FSeries);
        FContainer = QWidget::createWindowContainer(FScatter, Parent);
        setParent(FContainer);
        connect(FSeries, &QScatter3DSeries::selectedItemChanged, this, [this](int Index) {
            if (OnPointSelected) {
                OnPointSelected(Index);
            }
        });
    }
    QWidget* Widget() override { return FContainer; }
    void SetPoints(const std::vector<QVector3D>& Points) override {
        auto* array = new QScatterDataArray;
        array->reserve(static_cast<qsizetype>(Points.size()));
        for (const QVector3D& point : Points) {
            array->append(QScatterDataItem(point));
        }
        FSeries->dataProxy()->resetArray(array);
    }
    void SetAxisTitles(const QString& X, const QString& Y, const QString& Z) override {
        FScatter->axisX()->setTitle(X);
        FScatter->axisY()->setTitle(Y);
        FScatter->axisZ()->setTitle(Z);
    }
    void SetView(float XRotation, float ZoomLevel) override {
        Q3DCamera* camera = FScatter->scene()->activeCamera();
        camera->setXRotation(XRotation);
        camera->setZoomLevel(ZoomLevel);
    }

private:
    Q3DScatter* FScatter;
    QScatter3DSeries* FSeries;
    QWidget* FContainer = nullptr;
};

}  // namespace

extern "C" Q_DECL_EXPORT IScatterChart3D* OrvexCreateScatterChart3D(QWidget* Parent) {
    return new TScatterChart3D(Parent);
}
