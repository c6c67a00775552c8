#include "NvgPath.hpp"

#include <nanovg.h>

namespace zazivi::ui {

namespace {

void transformPoint(const float* t, float x, float y, float* ox, float* oy) {
    *ox = x * t[0] + y * t[2] + t[4];
    *oy = x * t[1] + y * t[3] + t[5];
}

}  // namespace

void NvgPath::clear() {
    commands_.clear();
    lastX_ = lastY_ = 0.f;
}

void NvgPath::moveTo(const float* xform, float x, float y) {
    Entry e{};
    e.command.kind = Move;
    transformPoint(xform, x, y, &e.command.pts[0], &e.command.pts[1]);
    lastX_ = e.command.pts[0];
    lastY_ = e.command.pts[1];
    commands_.push_back(e);
}

void NvgPath::lineTo(const float* xform, float x, float y) {
    Entry e{};
    e.command.kind = Line;
    transformPoint(xform, x, y, &e.command.pts[0], &e.command.pts[1]);
    lastX_ = e.command.pts[0];
    lastY_ = e.command.pts[1];
    commands_.push_back(e);
}

void NvgPath::bezierTo(const float* xform, float c1x, float c1y, float c2x, float c2y, float x, float y) {
    Entry e{};
    e.command.kind = Bezier;
    transformPoint(xform, c1x, c1y, &e.command.pts[0], &e.command.pts[1]);
    transformPoint(xform, c2x, c2y, &e.command.pts[2], &e.command.pts[3]);
    transformPoint(xform, x, y, &e.command.pts[4], &e.command.pts[5]);
    lastX_ = e.command.pts[4];
    lastY_ = e.command.pts[5];
    commands_.push_back(e);
}

void NvgPath::close() {
    Entry e{};
    e.command.kind = Close;
    commands_.push_back(e);
}

void NvgPath::winding(int dir) {
    Entry e{};
    e.isWinding = true;
    e.solidity = dir;
    commands_.push_back(e);
}

std::vector<NvgPath::SubPath> NvgPath::split() const {
    std::vector<SubPath> out;
    for (const Entry& e : commands_) {
        if (e.isWinding) {
            if (!out.empty()) out.back().solidity = e.solidity;
            continue;
        }
        const Command& c = e.command;
        if (c.kind == Move || out.empty() || out.back().closed) {
            SubPath sp;
            if (c.kind != Move) {
                // A segment without a start continues from the last point, as a new sub-path.
                Command start{Move, {lastX_, lastY_, 0, 0, 0, 0}};
                if (!out.empty() && !out.back().commands.empty()) {
                    start.pts[0] = out.back().commands.front().pts[0];
                    start.pts[1] = out.back().commands.front().pts[1];
                }
                sp.commands.push_back(start);
            }
            out.push_back(sp);
            if (c.kind == Close) {
                out.back().closed = true;
                continue;
            }
        }
        if (c.kind == Close)
            out.back().closed = true;
        else
            out.back().commands.push_back(c);
    }
    return out;
}

namespace {

float endX(const float* pts, int kind) {
    return kind == 2 ? pts[4] : pts[0];
}
float endY(const float* pts, int kind) {
    return kind == 2 ? pts[5] : pts[1];
}

}  // namespace

void NvgPath::emitSubPath(cairo_t* cr, const SubPath& sp, bool reverse) {
    const auto& cs = sp.commands;
    if (cs.empty()) return;
    if (!reverse) {
        for (const Command& c : cs) {
            switch (c.kind) {
                case Move:
                    cairo_move_to(cr, c.pts[0], c.pts[1]);
                    break;
                case Line:
                    cairo_line_to(cr, c.pts[0], c.pts[1]);
                    break;
                case Bezier:
                    cairo_curve_to(cr, c.pts[0], c.pts[1], c.pts[2], c.pts[3], c.pts[4], c.pts[5]);
                    break;
                case Close:
                    break;
            }
        }
    } else {
        const Command& last = cs.back();
        cairo_move_to(cr, endX(last.pts, last.kind), endY(last.pts, last.kind));
        for (std::size_t i = cs.size() - 1; i >= 1; i--) {
            const Command& c = cs[i];
            const Command& prev = cs[i - 1];
            float px = endX(prev.pts, prev.kind), py = endY(prev.pts, prev.kind);
            if (c.kind == Bezier)
                cairo_curve_to(cr, c.pts[2], c.pts[3], c.pts[0], c.pts[1], px, py);
            else
                cairo_line_to(cr, px, py);
        }
    }
    if (sp.closed) cairo_close_path(cr);
}

void NvgPath::emit(cairo_t* cr, bool enforceWinding) const {
    cairo_new_path(cr);
    for (const SubPath& sp : split()) {
        bool reverse = false;
        if (enforceWinding && sp.commands.size() > 1) {
            // Shoelace area over the control polygon: its sign is the sub-path's orientation.
            double area = 0.0;
            float x0 = 0.f, y0 = 0.f;
            bool first = true;
            float px = 0.f, py = 0.f;
            auto add = [&](float x, float y) {
                if (first) {
                    x0 = px = x;
                    y0 = py = y;
                    first = false;
                    return;
                }
                area += static_cast<double>(px) * y - static_cast<double>(x) * py;
                px = x;
                py = y;
            };
            for (const Command& c : sp.commands) {
                if (c.kind == Bezier) {
                    add(c.pts[0], c.pts[1]);
                    add(c.pts[2], c.pts[3]);
                    add(c.pts[4], c.pts[5]);
                } else {
                    add(c.pts[0], c.pts[1]);
                }
            }
            area += static_cast<double>(px) * y0 - static_cast<double>(x0) * py;
            reverse = (sp.solidity == NVG_SOLID) ? area < 0.0 : area > 0.0;
        }
        emitSubPath(cr, sp, reverse);
    }
}

}  // namespace zazivi::ui
