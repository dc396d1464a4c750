// Fills the runtime's instance services with the instance area's lookups,
// walks and with-list.
#pragma once

void Instances_InstallServices();
