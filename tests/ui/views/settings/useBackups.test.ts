// How the exported file is named in the confirmation: from the home folder
// when it lies inside it, whole otherwise.
import { expect, test } from 'vitest';
import { shownPath } from '@ui/views/settings/useBackups';

test.each([
  { name: 'a file in Documents', path: '/home/lea/Documents/Tamarel-sauvegarde-2026-12-16.zip', home: '/home/lea/', shown: 'Documents/Tamarel-sauvegarde-2026-12-16.zip' },
  { name: 'a home given without its final "/"', path: '/home/lea/Documents/x.zip', home: '/home/lea', shown: 'Documents/x.zip' },
  { name: 'a file right in the home folder', path: '/home/lea/x.zip', home: '/home/lea/', shown: 'x.zip' },
  { name: 'a neighbour whose name begins like the home', path: '/home/lea2/x.zip', home: '/home/lea/', shown: '/home/lea2/x.zip' },
  { name: 'a USB key', path: '/media/lea/CLE/x.zip', home: '/home/lea/', shown: '/media/lea/CLE/x.zip' },
  { name: 'a root home', path: '/srv/x.zip', home: '/', shown: '/srv/x.zip' },
  { name: 'an unknown home', path: '/home/lea/x.zip', home: '', shown: '/home/lea/x.zip' },
  { name: 'the home folder itself', path: '/home/lea/', home: '/home/lea/', shown: '/home/lea/' },
])('$name', ({ path, home, shown }) => {
  expect(shownPath(path, home)).toBe(shown);
});
