#pragma once

// The four neighbours of a terrain tile, indexed by direction: 0 left
// (x-), 1 right (x+), 2 top (y+, world z+), 3 bottom (y-); null where there
// is none.
template <class T> struct TerrainNeighbors
{
    T* links[4] = {nullptr, nullptr, nullptr, nullptr};

    void Set(T* left, T* top, T* right, T* bottom)
    {
        links[0] = left;
        links[1] = right;
        links[2] = top;
        links[3] = bottom;
    }
    T* Get(int direction) const { return direction >= 0 && direction < 4 ? links[direction] : nullptr; }
};
