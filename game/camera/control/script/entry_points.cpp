// Fixed entry points into the camera code that other code calls or that class tables hold: each
// passes its registers on unchanged to the routine that does the work.
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

// Ends the loaded camera script. r3 = script player.
PPC_FUNC_IMPL(__imp__sub_82316F78) { sub_82303028(ctx, base); }

// Line of sight between two points. r3 = point A, r4 = point B, r5 = query record index.
PPC_FUNC_IMPL(__imp__sub_82316F80) { sub_82303500(ctx, base); }

// Per-frame update of the behaviour class started by sub_823187B0.
PPC_FUNC_IMPL(__imp__sub_82318840) { sub_8230C2A0(ctx, base); }

// An empty class-table slot.
PPC_FUNC_IMPL(__imp__sub_82320D14) {}
