#pragma once

#include "engine/core/Math.h"
#include "engine/core/RingQueue.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Camera;
class Transform;
} // namespace eng
class ObstacleObject;
class PathDotCuller;

// The endless course: lays obstacles ahead of the player in batches, joins them with dotted
// paths, hands out the next target and retires the ones passed with their paths. A retired
// obstacle waits, inactive, to be laid again, so a run of any length makes the obstacles of a
// few batches and no frame of it builds one anew.
class ObstacleControl : public eng::Component {
public:
    static constexpr std::size_t MaxCountForGenerate = 5;
    static constexpr std::size_t MaxCountForRemove = 5;

    // The run's colours and background, by palette draw.
    struct Palette {
        std::string_view background, inner, outer;
        std::string_view pattern; // empty: the scene's background keeps its picture
    };
    static Palette PaletteFor(int draw, bool hellMode);
    // The full-screen pictures a palette puts behind the run, besides the scene's own.
    static std::array<std::string_view, 2> Patterns();
    // Where the obstacle after one placed at `before` goes, for a sideways draw `a`, a
    // spacing draw `k` and the gap setting `g`.
    static eng::Vector3 NextPosition(eng::Vector3 before, int a, float k, float g);

    std::string obstacleTemplate;    // template path of an obstacle
    std::string _pathCircleTemplate; // template path of a path dot

    void CreateObstacle();
    ObstacleObject* GetNextObstacle();
    void SetNextObstacle();
    void DeleteUsedObstacle();
    ObstacleObject* GetNextObstacleForCollision() const;
    ObstacleObject* GetPreObstacle() const;
    void MakeLine(const ObstacleObject& beforeObject, const ObstacleObject& nextObject);

    using Obstacles = eng::RingQueue<eng::Ref<ObstacleObject>>;
    const Obstacles& pendingObstacles() const { return _obstacles; }
    const Obstacles& passedObstacles() const { return _removeObstacles; }
    eng::Color innerColor() const { return _innerColor; }
    eng::Color outerColor() const { return _outerColor; }

    void Awake() override;
    void Start() override;

private:
    void ApplyPalette(eng::Camera& camera, int draw);
    void KeepPlayerOnTop() const;
    PathDotCuller* PathDots();
    ObstacleObject* NextObstacle();

    Obstacles _obstacles;
    eng::Vector3 _posGenBefore;
    Obstacles _removeObstacles;
    std::vector<eng::Ref<ObstacleObject>> _spareObstacles; // retired, inactive
    std::vector<std::shared_ptr<eng::Sprite>> _pictures;   // ObstacleObject::kPictures
    eng::Color _innerColor = eng::Color::clear();
    eng::Color _outerColor = eng::Color::clear();
    eng::Ref<PathDotCuller> _pathDots;
};
