#pragma once

// The settings of the platform layers that the deployment file names: the
// CA file that verifies the peers' TLS (KORVA_URL_CA_FILE) and the store's
// receipt-signing key (KORVA_STORE_KEY_FILE). A variable that is set wins;
// one that is not is set from the file KORVA_DEPLOYMENT_FILE names, so one
// deployment file is all a player run needs. Called first thing in main,
// before any thread starts.
void ApplyDeploymentDefaults();
