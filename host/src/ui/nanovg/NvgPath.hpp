#pragma once
// The current path of a nanovg context, recorded in device coordinates (each point is transformed
// when it is added, as the drawing API promises) and replayed into Cairo for a fill or a stroke.
#include <cairo.h>

#include <cstddef>
#include <vector>

namespace zazivi::ui {

class NvgPath {
  public:
    void clear();
    bool empty() const { return commands_.empty(); }
    bool hasCurrentPoint() const { return !commands_.empty(); }
    /** Last point added, in device coordinates. */
    float lastX() const { return lastX_; }
    float lastY() const { return lastY_; }

    void moveTo(const float* xform, float x, float y);
    void lineTo(const float* xform, float x, float y);
    void bezierTo(const float* xform, float c1x, float c1y, float c2x, float c2y, float x, float y);
    void close();
    /** Sets the solidity (NVG_SOLID / NVG_HOLE) of the sub-path being built. */
    void winding(int dir);

    /** Replays the path into `cr` (whose matrix must be identity). With `enforceWinding`, each
     * closed-or-filled sub-path is oriented by its solidity so that holes cut out under the
     * non-zero rule. */
    void emit(cairo_t* cr, bool enforceWinding) const;

  private:
    enum Kind { Move, Line, Bezier, Close };
    struct Command {
        Kind kind;
        float pts[6];
    };
    struct SubPath {
        std::vector<Command> commands;
        int solidity = 1;
        bool closed = false;
    };
    std::vector<SubPath> split() const;
    static void emitSubPath(cairo_t* cr, const SubPath& sp, bool reverse);

    struct Entry {
        Command command;
        int solidity;  // only meaningful for winding markers
        bool isWinding;
    };
    std::vector<Entry> commands_;
    float lastX_ = 0.f;
    float lastY_ = 0.f;
};

}  // namespace zazivi::ui
