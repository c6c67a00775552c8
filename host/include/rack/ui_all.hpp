#pragma once
// The panel side of the host API: widgets, app widgets, menus, drawing and component art.
