#include "PlayFieldFixture.h"

#include <ostream>
#include <string>
#include <vector>

using namespace playfield;
using eng::Vector3;

namespace {
// What can be seen or played of one object of an obstacle's tree.
struct Node {
    std::string name;
    bool active;
    Vector3 position, scale;
    float rotation;
    const eng::Sprite* sprite;
    eng::Color color;
    float fill;
    int direction; // the arc's ring data, where the object is an arc
    float speed, width;
    bool thorn;
    eng::Color circleColor;
    bool operator==(const Node&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Node& n) {
    return out << n.name << (n.active ? " shown" : " hidden") << " at " << n.position.x << ","
               << n.position.y << " scale " << n.scale.x << " turned " << n.rotation << " picture "
               << (n.sprite ? n.sprite->path() : "none") << " fill " << n.fill << " colour "
               << n.color.r << "," << n.color.g << "," << n.color.b << " arc " << n.direction << "/"
               << n.speed << "/" << n.width << (n.thorn ? " thorned" : "");
}

struct Shape {
    std::vector<Node> nodes; // depth-first
    int score;
    Item item;
    bool twoLayers;
    bool operator==(const Shape&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shape& s) {
    out << "score " << s.score << " item " << static_cast<int>(s.item) << " two layers "
        << s.twoLayers;
    for (const Node& n : s.nodes)
        out << "\n  " << n;
    return out;
}

void Collect(const eng::SceneObject& o, std::vector<Node>& out) {
    Node n{o.name(),
           o.activeSelf(),
           o.transform().localPosition(),
           o.transform().localScale(),
           o.transform().localRotation(),
           nullptr,
           {},
           0,
           0,
           0,
           0,
           false,
           {}};
    if (const auto* image = o.GetComponent<eng::Image>()) {
        n.sprite = image->sprite.get();
        n.color = image->color;
        n.fill = image->fillAmount;
    }
    if (const auto* arc = o.GetComponent<ObstacleCircle>()) {
        n.direction = arc->_RandomDirection;
        n.speed = arc->_Speed;
        n.width = arc->_Width;
        n.thorn = arc->_circleType == ObstacleCircle::CircleType::Thorn;
        n.circleColor = arc->_circleColor;
    }
    out.push_back(n);
    for (const auto& child : o.children())
        Collect(*child, out);
}

Shape ShapeOf(const ObstacleObject& obstacle) {
    Shape s{{}, obstacle.score(), obstacle.itemType(), obstacle.is2Layer()};
    Collect(obstacle.gameObject(), s.nodes);
    return s;
}

class ObstacleReuseTest : public PlayFieldTest {
protected:
    ObstacleObject* Copy() const {
        return eng::SceneObject::Instantiate(kObstacle, worldContainer)
            ->GetComponent<ObstacleObject>();
    }
    // Every draw of the next life: thorns, two rings with two arcs each, a star, turning arcs;
    // or none of them.
    void Draws(bool everything) {
        balance.thorn_prob = balance.prob_2layer = balance.prob_twice = everything ? 100 : 0;
        LoadBalance();
        SetSetting("Star_appar_chance", everything ? 100 : 0);
        SetSetting("Rotation_Speed_setting0", everything ? 90 : 30);
        SetSetting("Object_size_max", everything ? 120 : 60);
    }
};
} // namespace

// A retired obstacle is laid again instead of a new copy. What its first life changed (thorned
// pictures, hidden rings and arcs, turned arcs, the star, the success effect) must not show in
// the next one: reset and started with the same draws, it is the new copy, object by object.
TEST_F(ObstacleReuseTest, ARetiredObstacleLaidAgainStartsAsANewCopyWould) {
    for (bool firstLife : {true, false}) {
        SCOPED_TRACE(firstLife ? "a busy first life, then a plain one" : "the other way round");
        Build();
        Draws(firstLife);
        ObstacleObject* used = Copy();
        Step(30); // started, and its arcs have turned
        used->SuccesToEnter();
        Step(1);
        used->gameObject().SetActive(false); // retired by the course

        Draws(!firstLife);
        eng::Random::Seed(3);
        ObstacleObject* fresh = Copy();
        const Shape freshMade = ShapeOf(*fresh);
        Step(1);
        const Shape freshStarted = ShapeOf(*fresh);
        fresh->gameObject().SetActive(false);

        used->ResetForReuse();
        used->gameObject().SetActive(true);
        EXPECT_EQ(ShapeOf(*used), freshMade) << "as the template made it";
        eng::Random::Seed(3);
        Step(1);
        EXPECT_EQ(ShapeOf(*used), freshStarted) << "after its Start";
    }
}
