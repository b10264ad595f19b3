// The shader parameter driver: MIDI events become parameter slot values.
#pragma once

void UpdateShaderParams();
