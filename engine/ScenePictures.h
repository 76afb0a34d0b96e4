// The pictures a scene holds: what a backend that decodes ahead and releases behind needs to know.
#pragma once

#include <vector>

namespace eng {

class Director;
class Node;

// Appends the picture ids of every sprite (visible or not: hidden ones show later), menu item and
// particle system under `root`, itself included. Ids may repeat; nothing is allocated once `out`
// has grown to the tree's size.
void collectPictures(const Node* root, std::vector<int>& out);

// The pictures of the scene the director runs or is changing to (not of the one being left), and
// those announced as coming soon (the next frames of animations), appended to `out`.
void collectScenePictures(Director& director, std::vector<int>& out);

}  // namespace eng
