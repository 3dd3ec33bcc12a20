// The settings section of the space: spaces, the space password, the app PIN, in this order. The
// password block is left out once a cloud account holds the spaces (it has one password of its own).
import { AppPinBlock } from './AppPinBlock';
import { SpacePasswordBlock } from './SpacePasswordBlock';
import { SpacesBlock } from './SpacesBlock';

export function SpaceSection() {
  return (
    <>
      <SpacesBlock />
      <SpacePasswordBlock />
      <AppPinBlock />
    </>
  );
}
