#include "engine/ScenePictures.h"

#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Particles.h"
#include "engine/Sprite.h"

namespace eng {

void collectPictures(const Node* root, std::vector<int>& out) {
    if (!root) return;
    if (const auto* sprite = dynamic_cast<const Sprite*>(root)) {
        if (sprite->getPictureId() >= 0) out.push_back(sprite->getPictureId());
    } else if (const auto* particles = dynamic_cast<const ParticleSystem*>(root)) {
        if (particles->pictureId() >= 0) out.push_back(particles->pictureId());
    }
    for (const Node* child : root->getChildren()) collectPictures(child, out);
}

void collectScenePictures(Director& director, std::vector<int>& out) {
    collectPictures(director.getRunningScene(), out);
    // The scene being left shows nothing new: what it still draws is kept for being drawn, and
    // what it holds out of sight can go at once.
    const Scene* target = director.getTargetScene();
    if (target && target != director.getRunningScene()) collectPictures(target, out);
    for (int id : director.pictures().upcoming()) out.push_back(id);
}

}  // namespace eng
