/*
 * Drives single obstacles of a small play field and checks which item, rings and arcs they draw,
 * when an arc hits the shark, and what a hit or an arrival changes. Draws are pinned by setting
 * chances to their extremes before the scene is built, since an obstacle reads them as it is made
 * or started. Geometry tests then overwrite an arc's shape, place the shark and call
 * CollisionCheck() directly, so no frame turns the arc in between. Arrival tests call
 * SuccesToEnter() and read the score, the run's counters, the sounds and the effect pools.
 */
#include "PlayFieldFixture.h"
#include "engine/core/Log.h"
#include "gameplay/EffectManager.h"
#include "gameplay/PlayFieldTemplates.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace playfield;
using eng::Vector3;

namespace {
// The colour an arc's picture takes when it registers a hit during a frame; an arc that does not
// hit keeps its own _circleColor.
constexpr eng::Color kRed{1, 0, 0, 1};

// Reaches rings and arcs by child index: child 0 of an obstacle is the inner ring group, child 1
// the outer, and the arcs are the children of each group. A template with another child order
// would break the helpers here.
class ObstacleTest : public PlayFieldTest {
protected:
    // Active arcs of ring group `ring` (0 inner, 1 outer); 0 when the group is hidden.
    static int ShownArcs(ObstacleObject& obstacle, int ring) {
        // Hidden groups are answered before any counting, so 0 means the ring is not shown.
        // Nothing here filters the arcs of a shown group: the count relies on the component search
        // leaving out those switched off.
        eng::SceneObject& group = obstacle.transform().GetChild(ring)->gameObject();
        return group.activeInHierarchy()
                   ? static_cast<int>(group.GetComponentsInChildren<ObstacleCircle>().size())
                   : 0;
    }
    // The reference belongs to the obstacle that Next() gives at the time of the call, so the
    // tests ask for it again after each Build(). The index must exist and carry an ObstacleCircle,
    // as nothing is checked for null.
    ObstacleCircle& InnerArc(int i) const {
        return *Next()
                    ->transform()
                    .GetChild(0)
                    ->GetChild(i)
                    ->gameObject()
                    .GetComponent<ObstacleCircle>();
    }
    // Puts the shark `m` from the arc's centre, in the direction `degrees` counter-clockwise
    // from up.
    void PutShark(const ObstacleCircle& arc, float m, float degrees) const {
        // Positive degrees turn counter-clockwise: 90 takes up (0, 1) to left (-1, 0), and 180
        // takes it straight down.
        const Vector3 dir = eng::math::RotateZ({0, 1, 0}, degrees);
        Shark().SetPosition(arc.transform().position() + dir * m);
    }
    // Replaces the drawn length, direction and turn, so a geometry test does not depend on the
    // random draws. The fill is a fraction of the full circle, 0.25 being 90 degrees. Leaving out
    // the rotation sets it to 0, which undoes any turn made so far.
    void Shape(ObstacleCircle& arc, float fill, bool clockwise, float rotation = 0) const {
        arc._image->fillAmount = fill;
        arc._image->fillClockwise = clockwise;
        arc.transform().SetLocalRotation(rotation);
    }
    // Loads the scene anew so that its obstacles draw under the settings changed since the last
    // build; the single frame lets them start. Obstacles and arcs fetched earlier belong to the
    // old scene and have to be fetched again.
    void Rebuild() {
        world().LoadSceneNow("PlayFieldTest");
        Step(1);
    }
};
} // namespace

TEST(ObstacleItems, DrawsBelowTheStarChanceGiveStarsAndAboveHundredLessTheSharkChanceFamily) {
    for (int r = 0; r < 100; ++r) {
        // With a star chance of 20 and a shark chance of 10, draws 0 to 19 are stars and a family
        // needs more than 100 - 10 = 90. So 90 is still a bubble, and 91 to 99 give nine families
        // rather than ten. This is why the tests below use a shark chance of 101: its limit is -1,
        // which even a draw of 0 exceeds.
        const Item expected = r <= 19 ? Item::Star : r >= 91 ? Item::Family : Item::Bubble;
        EXPECT_EQ(ObstacleObject::ItemTypeFor(r, 20, 10), expected) << "r = " << r;
    }
}

TEST_F(ObstacleTest, ItemsShowTheirPictureAndScoreAndAHitTurnsThemIntoWaterDrops) {
    struct Case {
        float star, shark;
        Item item;
        const char* picture; // null: the template's own
        int score;
    };
    Build();
    // Each row forces one item whatever the draw: a star chance of 100 takes every draw from 0 to
    // 99, a shark chance of 101 with no star chance leaves families, and both at 0 leave the
    // bubble.
    for (const Case& c :
         {Case{100, 0, Item::Star, "star_icon", 3}, Case{0, 101, Item::Family, "thunder_icon", 5},
          Case{0, 0, Item::Bubble, nullptr, 1}}) {
        SetSetting("Star_appar_chance", c.star);
        SetSetting("Shark_appar_chance", c.shark);
        Rebuild();
        ObstacleObject& obstacle = *Next();
        EXPECT_EQ(obstacle.itemType(), c.item);
        EXPECT_EQ(obstacle.score(), c.score);
        if (c.picture) {
            ASSERT_NE(obstacle.item->sprite, nullptr);
            EXPECT_EQ(obstacle.item->sprite->name(), c.picture);
        } else {
            // A bubble leaves the picture as the template has it, and the one used here has none.
            EXPECT_EQ(obstacle.item->sprite, nullptr);
        }
        // This runs for the bubble too: its type and score stay the same, but its picture goes
        // from none to the water drop.
        obstacle.ReFresh();
        EXPECT_EQ(obstacle.itemType(), Item::Bubble);
        EXPECT_EQ(obstacle.score(), 1);
        EXPECT_EQ(obstacle.item->sprite->name(), "waterdrop_icon");
    }
}

// A mistyped table must not reach an undefined conversion: a value no int holds scores
// nothing, any other scores its whole part.
TEST_F(ObstacleTest, AnItemScoreNoWholeNumberHoldsScoresNothing) {
    struct Case {
        float setting;
        int score;
    };
    // NaN needs its own row because it compares false with every bound, so a check that merely
    // rejects values that are too large or too small would let it through. 3e9 is finite but above
    // the largest int, 2147483647.
    const Case cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 0},
        {-std::numeric_limits<float>::infinity(), 0},
        {3e9f, 0},
        {2.9f, 2},
    };
    Build();
    SetSetting("Star_appar_chance", 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        SetSetting("Score_star", c.setting);
        Rebuild();
        // Score_star counts for stars alone, so the item is confirmed before its score is read.
        ASSERT_EQ(Next()->itemType(), Item::Star);
        EXPECT_EQ(Next()->score(), c.score);
    }
}

TEST_F(ObstacleTest, TheSecondArcDoublesTheInnerRingBelowThirtyAndTheOuterFromThirty) {
    struct Case {
        bool hell;
        double score;
        bool twice, outer;
        int inner, outerShown;
    };
    // In the normal mode the second arc goes to the inner ring below 30, with or without an outer
    // ring; 29.5 pins that boundary. From 30 it goes to the outer ring, and is dropped when there
    // is none. In hell mode the inner ring has two arcs whenever the outer is missing, even
    // without the draw, and one when it is there.
    const std::vector<Case> cases{
        {false, 10, true, false, 2, 0}, {false, 29.5, true, false, 2, 0},
        {false, 30, true, false, 1, 0}, {false, 30, true, true, 1, 2},
        {false, 10, true, true, 2, 1},  {false, 10, false, false, 1, 0},
        {true, 30, true, false, 2, 0},  {true, 30, true, true, 1, 2},
        {true, 10, false, false, 2, 0}, {true, 10, false, true, 1, 1},
    };
    Build();
    for (const Case& c : cases) {
        // Both balance tables get the same chances, so the draw is the same whichever of them the
        // mode reads.
        for (auto* row : {static_cast<Dovr::BalanceRow*>(&balance),
                          static_cast<Dovr::BalanceRow*>(&hardBalance)}) {
            row->prob_twice = c.twice ? 100 : 0;
            row->prob_2layer = c.outer ? 100 : 0;
        }
        LoadBalance();
        UserDataManager::instance()->IsHellMode = c.hell;
        Rebuild();
        SetScore(c.score); // read by the obstacles made from here on
        course->SetNextObstacle();
        course->GetNextObstacle(); // tops the course up with five new ones
        Step(1);
        // The obstacles at the front were made during Rebuild(), before the score was set. The
        // last pending one comes from the top-up, so it has read this row's score, and the frame
        // above has started it.
        ObstacleObject& made = *course->pendingObstacles().back();
        EXPECT_EQ(ShownArcs(made, 0), c.inner) << "hell " << c.hell << " score " << c.score
                                               << " twice " << c.twice << " outer " << c.outer;
        EXPECT_EQ(ShownArcs(made, 1), c.outerShown) << "hell " << c.hell << " score " << c.score
                                                    << " twice " << c.twice << " outer " << c.outer;
        EXPECT_EQ(made.is2Layer(), c.outer);
    }
}

TEST_F(ObstacleTest, AnOuterRingShieldsTheInnerRingFromThornsAndKeepsItsOwn) {
    balance.thorn_prob = 100;
    for (bool outer : {false, true}) {
        balance.prob_2layer = outer ? 100 : 0;
        LoadBalance();
        Build();
        for (ObstacleCircle* arc : Arcs(*Next())) {
            const bool isOuter = arc->transform().parent()->gameObject().name() == "Outer";
            // With thorns certain, an inner ring on its own is thorned, while beside an outer ring
            // it stays common and the outer one carries the thorns.
            const bool thorned = isOuter || !outer;
            EXPECT_EQ(arc->_circleType == ObstacleCircle::CircleType::Thorn, thorned)
                << (isOuter ? "outer" : "inner") << " ring, outer ring " << outer;
            if (thorned) {
                ASSERT_NE(arc->_image->sprite, nullptr);
                EXPECT_EQ(arc->_image->sprite->name(),
                          isOuter ? "ingame_circle02_thorn" : "ingame_circle01_thorn");
            }
        }
    }
}

TEST_F(ObstacleTest, ArcsTakeTheirLengthAndTurnWithTheirSpeedAndDirection) {
    // Equal limits leave one possible length, 90 degrees, which is a fill of 90 / 360 = 0.25.
    SetSetting("Object_size_min", 90);
    SetSetting("Object_size_max", 90);
    SetSetting("Rotation_Speed_setting0", 60);
    for (int dir : {100, 0}) {
        balance.rotation_dir1 = dir;
        LoadBalance();
        Build();
        ObstacleCircle& arc = InnerArc(0);
        EXPECT_FLOAT_EQ(arc._image->fillAmount, 0.25f);
        EXPECT_EQ(arc._RandomDirection, dir ? 1 : -1);
        // Read after Build(), so that the difference holds just the 30 frames below and not what
        // the arc turned while the field was being built.
        const float before = arc.transform().localRotation();
        Step(30, 1.0f / 60);
        EXPECT_NEAR(arc.transform().localRotation() - before, dir ? 30 : -30, 1e-3f)
            << "half a second at 60 degrees per second, counter-clockwise when positive";
    }
}

// A hit is the shark's circle (half its width) overlapping the drawn band, which runs from
// eight tenths of the ring radius to the radius. The band once reached a whole shark width
// out, so a shark whose edge was 29.9 clear of the ring (m = 159.9) counted as a hit.
TEST_F(ObstacleTest, TheSharkHitsWhenItsCircleOverlapsTheBandFromEightTenthsOfTheRadius) {
    Build();
    ObstacleCircle& arc = InnerArc(0);
    Shape(arc, 1, true); // the whole ring is solid; its centre is straight down
    // Shark 60 wide (radius 30), ring radius 100: the band is (80, 100), a hit (50, 130).
    struct Case {
        float m;
        bool hit;
    };
    for (const Case& c : {Case{49.9f, false}, Case{50.1f, true}, Case{100, true},
                          Case{129.9f, true}, Case{130.1f, false}, Case{159.9f, false}}) {
        PutShark(arc, c.m, 180);
        EXPECT_EQ(arc.CollisionCheck(), c.hit) << "m = " << c.m;
    }
    // The ring grows but the shark does not: the band becomes (120, 150) while the shark's radius
    // stays 30, which gives 120 - 30 = 90 and 150 + 30 = 180.
    Next()->transform().SetLocalScale({1.5f, 1.5f, 1.5f}); // radius 150: a hit (90, 180)
    for (const Case& c :
         {Case{89.9f, false}, Case{90.1f, true}, Case{179.9f, true}, Case{180.1f, false}}) {
        PutShark(arc, c.m, 180);
        EXPECT_EQ(arc.CollisionCheck(), c.hit) << "scaled, m = " << c.m;
    }
}

// Beside an arc's ends the shark hits exactly when its circle reaches the drawn end: a
// quarter arc from up, ring radius 100, band (80, 100), shark radius 30.
TEST_F(ObstacleTest, ASharkGrazingAnArcEndHitsWhenItsCircleReachesTheDrawnEnd) {
    Build();
    ObstacleCircle& arc = InnerArc(0);
    struct Case {
        const char* where;
        bool clockwise;
        float rotation;
        Vector3 at; // from the ring's centre, before the arc's turn
        bool hit;
    };
    // Beside an end the nearest drawn point lies on the straight edge, so the sideways distance
    // decides: 29.9 touches, 30.1 does not. Off a corner it is the distance to that corner. From
    // (-20, 120) to the outer corner (0, 100) it is about 28.3, a hit; from (-20, 125) it is about
    // 32, a miss. The inner corner (0, 80) gives the same two distances from (-20, 60) and (-20,
    // 55).
    const Case cases[] = {
        // Clockwise from up: its ends lie along up (x = 0) and right (y = 0).
        {"before the start, touching", true, 0, {-29.9f, 90}, true},
        {"before the start, clear", true, 0, {-30.1f, 90}, false},
        {"past the far end, touching", true, 0, {90, -29.9f}, true},
        {"past the far end, clear", true, 0, {90, -30.1f}, false},
        {"off the outer corner, touching", true, 0, {-20, 120}, true},
        {"off the outer corner, clear", true, 0, {-20, 125}, false},
        {"off the inner corner, touching", true, 0, {-20, 60}, true},
        {"off the inner corner, clear", true, 0, {-20, 55}, false},
        // Counter-clockwise from up: its ends lie along up and left.
        {"mirrored start, touching", false, 0, {29.9f, 90}, true},
        {"mirrored start, clear", false, 0, {30.1f, 90}, false},
        {"mirrored far end, touching", false, 0, {-90, -29.9f}, true},
        {"mirrored far end, clear", false, 0, {-90, -30.1f}, false},
        // Turned a quarter counter-clockwise: from left, clockwise to up.
        {"turned start, touching", true, 90, {-29.9f, 90}, true},
        {"turned start, clear", true, 90, {-30.1f, 90}, false},
    };
    for (const Case& c : cases) {
        Shape(arc, 0.25f, c.clockwise, c.rotation);
        // The shark turns along with the arc, so a turned row keeps the same distances as its
        // unturned twin. At 90 degrees (-29.9, 90) becomes (-90, -29.9), just below the end that
        // now points left.
        const Vector3 at = eng::math::RotateZ(c.at, c.rotation);
        Shark().SetPosition(arc.transform().position() + at);
        EXPECT_EQ(arc.CollisionCheck(), c.hit) << c.where << ", turned " << c.rotation;
        EXPECT_EQ(ObstacleCircle::Touches(kSharkWidth, at, 100, 0.25f, c.clockwise,
                                          arc.transform().rotation()),
                  c.hit)
            << "the dash planner sees what the arc sees: " << c.where;
    }
}

TEST_F(ObstacleTest, TheArcCentreLiesHalfTheArcFromItsUpDirectionInTheFillDirection) {
    Build();
    ObstacleCircle& arc = InnerArc(0);
    struct Case {
        bool clockwise;
        float rotation; // the arc's own turn
        float at;       // where the shark is, counter-clockwise from up
        bool hit;
    };
    // A quarter arc: its centre is 45 degrees from its up direction.
    for (const Case& c :
         {Case{true, 0, -45, true}, Case{true, 0, -90, true}, Case{true, 0, 90, false},
          Case{true, 0, 180, false}, Case{false, 0, 45, true}, Case{false, 0, 90, true},
          Case{false, 0, -90, false}, Case{true, 90, 45, true}, Case{true, 90, -45, false},
          Case{false, 90, 135, true}}) {
        Shape(arc, 0.25f, c.clockwise, c.rotation);
        PutShark(arc, 100, c.at);
        EXPECT_EQ(arc.CollisionCheck(), c.hit) << (c.clockwise ? "clockwise" : "counter-clockwise")
                                               << " turned " << c.rotation << ", shark at " << c.at;
    }
}

// The centre of the ring is no special case: a shark there hits only when it is big enough
// to reach the band; and a ring without radius has no band.
TEST_F(ObstacleTest, ASharkAtTheCentreHitsOnlyWhenItReachesTheBandAndARingWithoutRadiusNever) {
    Build();
    ObstacleCircle& arc = InnerArc(0);
    Shape(arc, 1, true);
    struct Case {
        float width;
        bool hit;
    };
    // The band starts 80 from the centre: a width of 159 reaches 79.5 and misses, 161 reaches 80.5
    // and hits.
    for (const Case& c : {Case{100, false}, Case{159, false}, Case{161, true}}) {
        player->_PlayerWorldSize = c.width;
        PutShark(arc, 0, 0);
        EXPECT_EQ(arc.CollisionCheck(), c.hit) << "shark " << c.width << " wide";
    }
    // The shark keeps its width of 161 from the last case, so it covers the whole centre, and
    // still nothing may hit.
    arc._Width = 0;
    PutShark(arc, 10, 0);
    EXPECT_FALSE(arc.CollisionCheck());
}

TEST_F(ObstacleTest, AHitBouncesResetsTheComboAndCostsTheStarAndAThornKills) {
    SetSetting("Star_appar_chance", 100);
    for (bool thorn : {false, true}) {
        Build();
        // Starts above zero so that the reset shows.
        run().comboCount.SetValue(3);
        ObstacleCircle& arc = InnerArc(0);
        Shape(arc, 1, true);
        if (thorn) arc._circleType = ObstacleCircle::CircleType::Thorn;
        ASSERT_EQ(Next()->itemType(), Item::Star);
        PutShark(arc, 100, 180);
        ASSERT_TRUE(arc.CollisionCheck());
        EXPECT_EQ(Next()->itemType(), Item::Bubble);
        EXPECT_EQ(Next()->item->sprite->name(), "waterdrop_icon");
        EXPECT_EQ(run().comboCount.Value(), 0);
        run().AddComboCount();
        EXPECT_EQ(run().comboCount.Value(), 0) << "the next arrival only re-arms the combo";
        EXPECT_TRUE(Played("effect_whale")) << "the bounce started";
        EXPECT_EQ(Played("effect_spike"), thorn);
        EXPECT_EQ(PlayerState(), thorn ? State::Dead : State::ReadyToMove);
    }
}

TEST_F(ObstacleTest, TwoArcsHitInOneFrameUnlessTheFirstWasThorned) {
    balance.prob_twice = 100; // below 30: both on the inner ring
    LoadBalance();
    for (bool thorn : {false, true}) {
        Build();
        ObstacleCircle &first = InnerArc(0), &second = InnerArc(1);
        Shape(first, 1, true);
        Shape(second, 1, true, 180);
        if (thorn) first._circleType = ObstacleCircle::CircleType::Thorn;
        // The seams of the two full rings point up and, after the half turn, down. A shark on the
        // left is as far from both as it can be, so neither result hangs on an arc's end.
        PutShark(first, 100, 90); // away from both seams
        Step(1);
        EXPECT_EQ(first._image->color, kRed);
        EXPECT_EQ(second._image->color == kRed, !thorn) << "thorned first arc " << thorn;
    }
}

TEST_F(ObstacleTest, DuringAFeverNoArcHarmsThornedOrNot) {
    Build();
    run().IsFever = true;
    ObstacleCircle& arc = InnerArc(0);
    Shape(arc, 1, true);
    for (auto type : {ObstacleCircle::CircleType::Common, ObstacleCircle::CircleType::Thorn}) {
        arc._circleType = type;
        PutShark(arc, 100, 180);
        // The direct call and the frame after it cover both ways a hit could show: the returned
        // result and the arc turning red. The player's state at the end would not reveal a plain
        // hit, since a bounce leaves ReadyToMove as well; it rules out the death by thorns.
        EXPECT_FALSE(arc.CollisionCheck());
        Step(1);
        EXPECT_EQ(arc._image->color, arc._circleColor);
    }
    EXPECT_EQ(PlayerState(), State::ReadyToMove);
}

TEST_F(ObstacleTest, ArrivingScoresTheItemRemovesTheRingsAndShowsTheEffect) {
    SetSetting("Star_appar_chance", 0);
    SetSetting("Shark_appar_chance", 101);
    Build();
    ObstacleObject& obstacle = *Next();
    ASSERT_EQ(obstacle.itemType(), Item::Family);
    ASSERT_FALSE(obstacle.successEffect()->activeSelf());
    // A family item is worth 5, so 7 becomes 12.
    SetScore(7);
    obstacle.SuccesToEnter();
    EXPECT_EQ(Score(), 12);
    EXPECT_EQ(run().familyItemCount.Value(), 1);
    EXPECT_TRUE(Played("effect_getfamily"));
    EXPECT_TRUE(Arcs(obstacle).empty());
    EXPECT_FALSE(obstacle.item->gameObject().activeSelf());
    EXPECT_TRUE(obstacle.successEffect()->activeSelf());
}

// Every reader takes the score's whole part as an int, and a score past the largest one read
// as 0: the score stops there.
TEST_F(ObstacleTest, AnArrivalScoresNoFurtherThanTheLargestInt) {
    SetSetting("Star_appar_chance", 0);
    SetSetting("Shark_appar_chance", 101);
    Build();
    ASSERT_EQ(Next()->itemType(), Item::Family);
    // Adding 5 here would pass the largest int by 3, so a plain sum could not be read back as an
    // int.
    SetScore(std::numeric_limits<int>::max() - 2);
    Next()->SuccesToEnter();
    EXPECT_EQ(Score(), std::numeric_limits<int>::max());
}

TEST_F(ObstacleTest, AStarTailFliesOnlyForFamilyItemsOrCombosReachingTheChargeStart) {
    SetSetting("Star_appar_chance", 0);
    SetSetting("Shark_appar_chance", 101);
    struct Case {
        bool family;
        int combo;
        bool tail;
    };
    // The two bubble rows pin the start of the charge between combos 3 and 4; the family row shows
    // that its tail needs no combo.
    for (const Case& c : {Case{false, 3, false}, Case{false, 4, true}, Case{true, 0, true}}) {
        Build();
        // Fills the pools, ten star tails among them. A tail in flight is missing from the idle
        // count, so 9 means one was sent and 10 that none was.
        EffectManager::instance()->InitEffectManager();
        ObstacleObject& obstacle = *Next();
        if (!c.family) obstacle.ReFresh();
        run().comboCount.SetValue(c.combo);
        obstacle.SuccesToEnter();
        EXPECT_EQ(EffectManager::instance()->IdleCount("startail"), c.tail ? 9u : 10u)
            << "family " << c.family << ", combo " << c.combo;
    }
}

TEST_F(ObstacleTest, TheStarTailRisesFromTheStartMarkerAndVanishesAtTheFeverGauge) {
    Build();
    EffectManager::instance()->InitEffectManager();
    // Well past the combo of 4 that sends a tail, so the item drawn does not matter.
    run().comboCount.SetValue(10);
    Next()->SuccesToEnter();
    ASSERT_EQ(EffectManager::instance()->IdleCount("startail"), 9u);
    eng::SceneObject* tail = nullptr;
    // The last match wins, so this counts on the flying tail being the one found under that name.
    for (auto* ps : eng::SceneObject::FindObjectsOfType<eng::ParticleSystem>()) {
        if (ps->gameObject().name() == "startail") tail = &ps->gameObject();
    }
    ASSERT_NE(tail, nullptr);
    EXPECT_LT((tail->transform().position() - Vector3{0, -600, 0}).magnitude(), 30)
        << "starts near the start marker";
    StepSeconds(10);
    EXPECT_FALSE(tail->activeSelf());
    // The tail can still be read after it vanishes because it is switched off and handed back to
    // its pool, not destroyed.
    EXPECT_LT((tail->transform().position() - Vector3{300, 600, 0}).magnitude(), 0.1f);
    EXPECT_EQ(EffectManager::instance()->IdleCount("startail"), 10u) << "back in its pool";
}

TEST_F(ObstacleTest, AFeverArrivalShowsTheFeverHitAndNoTailEvenWhenThePoolIsEmpty) {
    SetSetting("Star_appar_chance", 0);
    SetSetting("Shark_appar_chance", 101);
    // Without InitEffectManager() there is nothing to borrow: the arrival must still run through
    // and play its sound, just without a Fever_02 to look for.
    for (bool pooled : {true, false}) {
        Build();
        if (pooled) EffectManager::instance()->InitEffectManager();
        run().IsFever = true;
        Next()->SuccesToEnter();
        EXPECT_TRUE(Played("effect_circle_broken")) << "pooled " << pooled;
        EXPECT_EQ(EffectManager::instance()->IdleCount("startail"), pooled ? 10u : 0u);
        if (!pooled) continue;
        EXPECT_EQ(EffectManager::instance()->IdleCount("Fever_02"), 9u);
        for (auto* ps : eng::SceneObject::FindObjectsOfType<eng::ParticleSystem>()) {
            if (ps->gameObject().name() != "Fever_02") continue;
            const Vector3 at = ps->transform().position();
            EXPECT_EQ(at.x, 10);
            EXPECT_EQ(at.y, 20);
        }
    }
}

TEST_F(ObstacleTest, TheShippedTemplatesHaveTheShapeAndRingSizesTheTablesAssume) {
    RegisterPlayFieldTemplates();
    Build();
    auto* copy = eng::SceneObject::Instantiate(PlayFieldTemplates::Obstacle, worldContainer);
    ASSERT_NE(copy, nullptr);
    Step(1);
    auto* obstacle = copy->GetComponent<ObstacleObject>();
    ASSERT_NE(obstacle, nullptr);
    ASSERT_TRUE(obstacle->item);
    struct Ring {
        float width;
        const char* picture;
    };
    // Widths of 200 and 270 are radii of 100 and 135. With the inner edge at eight tenths, the
    // bands run from 80 to 100 and from 108 to 135, so the two rings do not overlap.
    const Ring rings[] = {{200, "ingame_circle01"}, {270, "ingame_circle02"}};
    for (int r = 0; r < 2; ++r) {
        eng::Transform& group = *copy->transform().GetChild(r);
        EXPECT_NE(group.gameObject().GetComponent<ObstacleParent>(), nullptr);
        ASSERT_EQ(group.childCount(), 2);
        for (int a = 0; a < 2; ++a) {
            eng::SceneObject& arc = group.GetChild(a)->gameObject();
            auto* circle = arc.GetComponent<ObstacleCircle>();
            ASSERT_NE(circle, nullptr);
            ASSERT_EQ(circle->_image.get(), arc.GetComponent<eng::Image>());
            EXPECT_EQ(circle->_image->type, eng::Image::Type::Filled);
            EXPECT_FLOAT_EQ(circle->_image->ringInnerRadius, 0.8f);
            ASSERT_NE(circle->_image->sprite, nullptr);
            EXPECT_EQ(circle->_image->sprite->name(), rings[r].picture);
            EXPECT_EQ(DrawnWidth(arc), rings[r].width);
            // The second arc of each ring starts opposite the first. The exact comparison needs
            // arcs that have not turned yet, so the copy is given no more than the one frame
            // above.
            EXPECT_EQ(arc.transform().localRotation(), 180.0f * static_cast<float>(a));
        }
    }
    eng::SceneObject* dot = eng::SceneObject::Instantiate(PlayFieldTemplates::PathDot, nullptr);
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->GetComponents<eng::Component>().size(), 2u) << "a transform and an image";
    ASSERT_NE(dot->GetComponent<eng::Image>()->sprite, nullptr);
    EXPECT_EQ(dot->GetComponent<eng::Image>()->sprite->name(), "path_dot");
}
