/*
 * Runs a world's sprites. The engine owns each adopted sprite and keeps it in creation order for
 * moving and collision, in Z order for drawing, and in a grid of cells for collision lookup.
 * GeometryChanged queues a sprite, and CheckCollisions flushes that queue into the grid before
 * searching it. MarkDead only queues a sprite; RemoveDead later takes it out of every list and
 * destroys it.
 */
#include "sprites/engine.h"

#include <algorithm>
#include <cmath>

#include "platform/draw_target.h"
#include "platform/image_list.h"

namespace kv {

namespace {
// Clamping keeps far-off or infinite values inside int32_t. Floor rather than truncation puts -1
// in cell -1, not cell 0.
int32_t FloorDiv(double v, int32_t cell) {
  v = std::clamp(v, -1.0e9, 1.0e9);
  return static_cast<int32_t>(std::floor(v / cell));
}
}  // namespace

// ---- TSprite ---------------------------------------------------------------

TSprite::TSprite(TDXSpriteEngine& engine) : engine_(&engine) {}

kv::World& TSprite::World() const { return engine_->World(); }

void TSprite::SetZ(int32_t z) {
  if (z == z_) return;
  // Removal must happen under the old Z, since TakeFromDrawOrder searches by the stored z_;
  // re-placing then puts the sprite ahead of those already at the new Z.
  if (registered_) engine_->TakeFromDrawOrder(this);
  z_ = z;
  if (registered_) engine_->PlaceInDrawOrder(this);
}

void TSprite::Collide(TSprite*, bool&) {}
void TSprite::Draw() {}
void TSprite::Move(int32_t) {}
// By default the box overlap alone decides; both sprites are asked, so either can refuse.
bool TSprite::TestCollision(TSprite*) { return true; }

TRect TSprite::BoundsRect() const {
  TRect r;
  // Truncation is toward zero: X 10.7 with an engine X of -3 gives Left 7, and Right is then 7 +
  // Width.
  r.Left = static_cast<int32_t>(std::trunc(X.Get() + engine_->X));
  r.Top = static_cast<int32_t>(std::trunc(Y.Get() + engine_->Y));
  r.Right = r.Left + Width.Get();
  r.Bottom = r.Top + Height.Get();
  return r;
}

void TSprite::CheckCollisions() { engine_->CheckCollisions(this); }
void TSprite::MarkDead() { engine_->MarkDead(this); }

void TSprite::GeometryChanged() {
  // A sprite is queued at most once until the next FlushGrid; unregistered or dead-queued sprites
  // are left out.
  if (registered_ && !gridDirty_ && !deadQueued_) {
    gridDirty_ = true;
    engine_->dirty_.push_back(this);
  }
}

// ---- TImageSprite / TBackgroundSprite ---------------------------------------

void TImageSprite::Draw() {
  kv::World& w = World();
  if (!w.images || !w.target || Image < 0 || Image >= w.images->Count()) return;
  const ImageItem& item = (*w.images)[Image];
  const TRect r = BoundsRect();
  // The pattern is centred in the box: Width 32 with a pattern 16 wide gives an offset of 8.
  // AnimPos is truncated to a frame number.
  const int x = r.Left + (Width - item.PatternWidth()) / 2;
  const int y = r.Top + (Height - item.PatternHeight()) / 2;
  w.target->Draw(*w.images, Image, static_cast<int>(std::trunc(AnimPos)), x, y);
}

void TBackgroundSprite::Draw() {
  kv::World& w = World();
  if (!w.images || !w.target || Image < 0 || Image >= w.images->Count()) return;
  const TRect r = BoundsRect();
  w.target->Draw(*w.images, Image, 0, r.Left, r.Top);
}

// ---- TDXSpriteEngine ---------------------------------------------------------

TDXSpriteEngine::TDXSpriteEngine(kv::World& world) : world_(&world) {}

TDXSpriteEngine::~TDXSpriteEngine() = default;

int32_t TDXSpriteEngine::Width() const { return world_->target ? world_->target->Width() : 0; }
int32_t TDXSpriteEngine::Height() const { return world_->target ? world_->target->Height() : 0; }

bool TDXSpriteEngine::Contains(const TSprite* sprite) const {
  return owned_.count(const_cast<TSprite*>(sprite)) != 0;
}

void TDXSpriteEngine::Adopt(std::unique_ptr<TSprite> owned) {
  TSprite* s = owned.get();
  // creation_ numbers only grow, ordering sprites by adoption for MoveAll and collision handlers.
  // The dirty mark makes the sprite enter the grid at the next FlushGrid.
  s->creation_ = nextCreation_++;
  s->registered_ = true;
  creation_.push_back(s);
  PlaceInDrawOrder(s);
  owned_.emplace(s, std::move(owned));
  s->gridDirty_ = true;
  dirty_.push_back(s);
}

void TDXSpriteEngine::PlaceInDrawOrder(TSprite* s) {
  // Before every sprite of the same Z: the newest of equal Z is drawn first.
  auto it = std::lower_bound(drawOrder_.begin(), drawOrder_.end(), s->z_,
                             [](const TSprite* a, int32_t z) { return a->z_ < z; });
  drawOrder_.insert(it, s);
}

void TDXSpriteEngine::TakeFromDrawOrder(TSprite* s) {
  auto first = std::lower_bound(drawOrder_.begin(), drawOrder_.end(), s->z_,
                                [](const TSprite* a, int32_t z) { return a->z_ < z; });
  auto last = std::upper_bound(first, drawOrder_.end(), s->z_,
                               [](int32_t z, const TSprite* a) { return z < a->z_; });
  // Only the run of equal Z is searched, which needs z_ to still hold the value the sprite was
  // placed under.
  auto it = std::find(first, last, s);
  if (it != last) drawOrder_.erase(it);
}

void TDXSpriteEngine::MoveAll(int32_t moveCount) {
  // Sprites created by a Move (projectiles, explosions) join the creation
  // order and move from the next frame on.
  const size_t count = creation_.size();
  // Indexing stays valid when a Move adopts a sprite and creation_ reallocates.
  for (size_t i = 0; i < count; ++i) creation_[i]->Move(moveCount);
}

void TDXSpriteEngine::MarkDead(TSprite* s) {
  if (!s || s->deadQueued_) return;
  // A queued sprite stays in every list and keeps its slot, so it is still moved and drawn until
  // RemoveDead.
  s->deadQueued_ = true;
  deadQueue_.push_back(s);
}

void TDXSpriteEngine::RemoveDead() {
  if (deadQueue_.empty()) return;
  // Slots are freed while every queued pointer is still alive; the lists are then filtered by the
  // flag.
  for (TSprite* s : deadQueue_) {
    Ungrid(s);
    if (s->slot_ >= 0) {
      slotSprites_[static_cast<size_t>(s->slot_)] = nullptr;
      freeSlots_.push_back(s->slot_);
      s->slot_ = -1;
    }
  }
  auto isDead = [](const TSprite* s) { return s->deadQueued_; };
  creation_.erase(std::remove_if(creation_.begin(), creation_.end(), isDead), creation_.end());
  drawOrder_.erase(std::remove_if(drawOrder_.begin(), drawOrder_.end(), isDead), drawOrder_.end());
  dirty_.erase(std::remove_if(dirty_.begin(), dirty_.end(), isDead), dirty_.end());
  // Freed most recently queued first.
  std::vector<TSprite*> queue;
  queue.swap(deadQueue_);
  // registered_ is cleared before destruction, so SetZ or GeometryChanged reached from a
  // destructor leaves the engine's lists alone. deadQueue_ is already empty by then.
  for (auto it = queue.rbegin(); it != queue.rend(); ++it) {
    (*it)->registered_ = false;
    owned_.erase(*it);
  }
}

void TDXSpriteEngine::DrawAll() {
  DrawCount = 0;
  if (!world_->target) return;
  const TRect screen{0, 0, Width(), Height()};
  for (size_t i = 0; i < drawOrder_.size(); ++i) {
    TSprite* s = drawOrder_[i];
    if (!s->Visible) continue;
    // Sprites outside the screen are skipped without a Draw call and are not counted.
    if (!s->BoundsRect().Overlaps(screen)) continue;
    s->Draw();
    ++DrawCount;
  }
}

// ---- collision grid ----------------------------------------------------------

void TDXSpriteEngine::Ungrid(TSprite* s) {
  if (s->slot_ < 0) return;
  const int32_t slot = s->slot_;
  if (s->inLarge_) {
    // Removal swaps with the last entry and pops, since order within large_ and within a cell does
    // not matter.
    auto it = std::find(large_.begin(), large_.end(), slot);
    if (it != large_.end()) {
      *it = large_.back();
      large_.pop_back();
    }
    s->inLarge_ = false;
  }
  for (int32_t cx = s->cx0_; cx <= s->cx1_; ++cx) {
    for (int32_t cy = s->cy0_; cy <= s->cy1_; ++cy) {
      auto cell = grid_.find(CellKey(cx, cy));
      if (cell == grid_.end()) continue;
      auto& v = cell->second;
      auto it = std::find(v.begin(), v.end(), slot);
      if (it != v.end()) {
        *it = v.back();
        v.pop_back();
      }
      // Empty cells are erased, so the map holds only occupied cells.
      if (v.empty()) grid_.erase(cell);
    }
  }
  // An empty range never equals a computed one, so the next Regrid always re-inserts.
  s->cx0_ = s->cy0_ = 0;
  s->cx1_ = s->cy1_ = -1;
}

void TDXSpriteEngine::Regrid(TSprite* s) {
  if (s->slot_ < 0) {
    // Freed slots are reused first. records_ and slotSprites_ grow together, so one slot indexes
    // both.
    if (!freeSlots_.empty()) {
      s->slot_ = freeSlots_.back();
      freeSlots_.pop_back();
      slotSprites_[static_cast<size_t>(s->slot_)] = s;
    } else {
      s->slot_ = static_cast<int32_t>(records_.size());
      records_.push_back({});
      slotSprites_.push_back(s);
    }
  }
  const double x = s->X.Get(), y = s->Y.Get();
  const double w = s->Width.Get(), h = s->Height.Get();
  SlotRecord& rec = records_[static_cast<size_t>(s->slot_)];
  // Negative sizes are normalised: X 100 with Width -20 gives x0 80 and x1 100.
  rec.x0 = std::min(x, x + w);
  rec.x1 = std::max(x, x + w);
  rec.y0 = std::min(y, y + h);
  rec.y1 = std::max(y, y + h);
  // Cells of the world box widened by two pixels: screen boxes truncate
  // X + camera, which can land a pixel away from the world position.
  const int32_t cx0 = FloorDiv(rec.x0 - 2, kCell), cy0 = FloorDiv(rec.y0 - 2, kCell);
  const int32_t cx1 = FloorDiv(rec.x1 + 2, kCell), cy1 = FloorDiv(rec.y1 + 2, kCell);
  // The record is updated even when the cells are unchanged, because the pre-test in
  // CheckCollisions reads it.
  if (!s->inLarge_ && cx0 == s->cx0_ && cy0 == s->cy0_ && cx1 == s->cx1_ && cy1 == s->cy1_) return;
  // The difference is taken in 64 bits since clamped cell numbers can be far apart. A sprite
  // spanning kMaxCells or more cells goes into large_, which every query scans.
  const bool large = static_cast<int64_t>(cx1) - cx0 >= kMaxCells || static_cast<int64_t>(cy1) - cy0 >= kMaxCells;
  if (large && s->inLarge_) return;
  Ungrid(s);
  if (large) {
    large_.push_back(s->slot_);
    s->inLarge_ = true;
    return;
  }
  for (int32_t cx = cx0; cx <= cx1; ++cx)
    for (int32_t cy = cy0; cy <= cy1; ++cy) grid_[CellKey(cx, cy)].push_back(s->slot_);
  s->cx0_ = cx0;
  s->cy0_ = cy0;
  s->cx1_ = cx1;
  s->cy1_ = cy1;
}

void TDXSpriteEngine::FlushGrid() {
  for (TSprite* s : dirty_) {
    s->gridDirty_ = false;
    // The flag is cleared for every queued sprite, dead ones included; those are simply not
    // regridded.
    if (s->registered_ && !s->deadQueued_) Regrid(s);
  }
  dirty_.clear();
}

void TDXSpriteEngine::CheckCollisionsAllPairs(TSprite* s) {
  if (!s->Collisioned || s->deadQueued_) return;
  const TRect r = s->BoundsRect();
  bool done = false;
  // Scans creation order, the same order the grid path sorts its candidates into.
  for (size_t i = 0; i < creation_.size(); ++i) {
    TSprite* t = creation_[i];
    if (t == s || !t->Collisioned) continue;
    if (!r.Overlaps(t->BoundsRect())) continue;
    if (!s->TestCollision(t) || !t->TestCollision(s)) continue;
    s->Collide(t, done);
  }
}

void TDXSpriteEngine::CheckCollisions(TSprite* s) {
  if (!s->Collisioned || s->deadQueued_) return;
  const TRect r = s->BoundsRect();
  // Flushing first makes the grid match sprites moved since the last query.
  FlushGrid();
  // A box of zero or negative size can still pass the strict test against a
  // box that spans it, so it is looked up like any other.
  const double wl = std::min(r.Left, r.Right) - X, wr = std::max(r.Left, r.Right) - X;
  const double wt = std::min(r.Top, r.Bottom) - Y, wb = std::max(r.Top, r.Bottom) - Y;
  const int32_t cx0 = FloorDiv(wl - 2, kCell), cy0 = FloorDiv(wt - 2, kCell);
  const int32_t cx1 = FloorDiv(wr + 2, kCell), cy1 = FloorDiv(wb + 2, kCell);
  if (static_cast<int64_t>(cx1) - cx0 >= kMaxCells || static_cast<int64_t>(cy1) - cy0 >= kMaxCells) {
    CheckCollisionsAllPairs(s);
    return;
  }
  // The stamp marks a slot as seen for this query, so a sprite in several cells is considered
  // once, and records never need clearing.
  const uint64_t stamp = ++queryStamp_;
  candidates_.clear();
  // Near in the world (two pixels of slack for the truncation), then exact.
  const double qx0 = wl - 2, qx1 = wr + 2, qy0 = wt - 2, qy1 = wb + 2;
  auto consider = [&](int32_t slot) {
    SlotRecord& rec = records_[static_cast<size_t>(slot)];
    if (rec.stamp == stamp) return;
    rec.stamp = stamp;
    // A cheap world-box test comes first, then the exact test against r, which is taken once
    // before the pass.
    if (rec.x0 > qx1 || rec.x1 < qx0 || rec.y0 > qy1 || rec.y1 < qy0) return;
    TSprite* t = slotSprites_[static_cast<size_t>(slot)];
    if (t != s && t->Collisioned && r.Overlaps(t->BoundsRect())) candidates_.push_back(t);
  };
  for (int32_t cx = cx0; cx <= cx1; ++cx)
    for (int32_t cy = cy0; cy <= cy1; ++cy) {
      auto cell = grid_.find(CellKey(cx, cy));
      if (cell == grid_.end()) continue;
      for (int32_t slot : cell->second) consider(slot);
    }
  for (int32_t slot : large_) consider(slot);
  // Sorting by creation_ makes handler order independent of which cells the candidates came from.
  std::sort(candidates_.begin(), candidates_.end(),
            [](const TSprite* a, const TSprite* b) { return a->creation_ < b->creation_; });
  // A handler may start another pass (none of the game's do); work on a copy.
  std::vector<TSprite*> visit;
  visit.swap(candidates_);
  bool done = false;
  for (TSprite* t : visit) {
    // Checked again because an earlier Collide may have moved t or turned its collisions off.
    if (!t->Collisioned || !r.Overlaps(t->BoundsRect())) continue;
    if (!s->TestCollision(t) || !t->TestCollision(s)) continue;
    s->Collide(t, done);
  }
  visit.clear();
  // Swapped back so the vector keeps its capacity for the next query.
  candidates_.swap(visit);
}

}  // namespace kv
